from .api import not_found


def handle(app, tenant, parts, params):
    return not_found()
