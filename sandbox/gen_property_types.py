#!/usr/bin/python3
"""Derive the type of every record property from Xero's OpenAPI description.

    /usr/bin/python3 sandbox/gen_property_types.py xero_accounting.yaml \
        > sandbox/xerosandbox/property_types.py

Reads components/schemas of Xero's published xero_accounting.yaml (the
accounting API's OpenAPI 3 description) and writes a Python module holding,
for each object schema, each property's kind as the `where` filter sees it:

    text     a string, or an enumeration (a $ref to a string schema)
    guid     a string with format uuid
    date     a string marked x-is-msdate or x-is-msdate-time (.NET DateTime)
    decimal  a number (.NET Decimal)
    integer  an integer (.NET Int32)
    bool     a boolean
    @Name    an object of schema Name
    [Name    a list of objects of schema Name ([ alone: a list of scalars)

Standard library only: the description uses a small, regular subset of YAML
(block mappings and lists, two spaces a level), read line by line here.
"""
import re
import sys

LINE = re.compile(r"^( *)(- )?([^:#][^:]*?):(?: (.*))?$")


def read_schemas(lines):
    """{schema: {"type": t, "props": {name: {attribute: value, "items": {...}}}}}"""
    schemas = {}
    start = None
    for i, line in enumerate(lines):
        if line.rstrip() == "  schemas:" and i and any(l.startswith("components:") for l in lines[:i]):
            start = i + 1
            break
    if start is None:
        raise ValueError("no components/schemas section")
    schema = prop = None
    section = None
    in_items = False
    for line in lines[start:]:
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        indent = len(line) - len(line.lstrip(" "))
        if indent < 4:
            break                                   # end of components/schemas
        m = LINE.match(line.rstrip())
        if not m or m.group(2):
            continue                                # list items (enum values ...)
        key, value = m.group(3).strip(), (m.group(4) or "").strip().strip('"')
        if indent == 4:
            schema = schemas.setdefault(key, {"type": None, "props": {}})
            section = prop = None
        elif schema is None:
            continue
        elif indent == 6:
            section = key
            if key == "type":
                schema["type"] = value
        elif indent == 8 and section == "properties":
            prop = schema["props"].setdefault(key, {})
            in_items = False
        elif indent == 10 and section == "properties" and prop is not None:
            in_items = key == "items"
            if not in_items:
                prop[key] = value
        elif indent == 12 and section == "properties" and prop is not None and in_items:
            prop.setdefault("items", {})[key] = value
    return schemas


def ref_name(ref):
    return ref.rsplit("/", 1)[-1]


def kind_of(prop, schemas):
    if "$ref" in prop:
        target = schemas.get(ref_name(prop["$ref"]), {})
        if target.get("props") or target.get("type") == "object":
            return "@" + ref_name(prop["$ref"])
        return "text"                               # an enumeration
    t = prop.get("type")
    if t == "array":
        items = prop.get("items", {})
        if "$ref" in items and schemas.get(ref_name(items["$ref"]), {}).get("props"):
            return "[" + ref_name(items["$ref"])
        return "["
    if t == "string":
        if prop.get("format") == "uuid":
            return "guid"
        if prop.get("x-is-msdate") == "true" or prop.get("x-is-msdate-time") == "true" \
                or prop.get("format") in ("date", "date-time"):
            return "date"
        return "text"
    return {"number": "decimal", "integer": "integer", "boolean": "bool"}.get(t, "text")


def generate(text):
    lines = text.splitlines()
    version = next((l.split(":", 1)[1].strip() for l in lines[:20] if l.startswith("  version:")), "?")
    schemas = read_schemas(lines)
    out = ['"""Kinds of record properties for the `where` filter, derived from Xero\'s',
           "xero_accounting.yaml (version %s) by sandbox/gen_property_types.py." % version,
           'Generated: do not edit; run the generator again instead."""',
           "",
           "SOURCE_VERSION = %r" % version,
           "",
           "SCHEMAS = {"]
    for name in sorted(schemas):
        props = schemas[name]["props"]
        if not props:
            continue
        out.append("    %r: {" % name)
        for pname, prop in props.items():
            out.append("        %r: %r," % (pname, kind_of(prop, schemas)))
        out.append("    },")
    out.append("}")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 2:
        print("usage: gen_property_types.py xero_accounting.yaml > xerosandbox/property_types.py",
              file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        sys.stdout.write(generate(f.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
