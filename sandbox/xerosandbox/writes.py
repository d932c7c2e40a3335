from .api import text_reply


def write(app, tenant, coll, method, key, params, body):
    return text_reply(501, "not yet")


def delete(app, tenant, coll, key):
    return text_reply(501, "not yet")
