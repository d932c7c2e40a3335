"""Xero's "where" filter language: parse once, evaluate against records.

Grammar (keywords case-insensitive):
    expr    := and_expr (("OR" | "||") and_expr)*
    and_expr:= unary (("AND" | "&&") unary)*
    unary   := ("!" | "NOT") unary | compare
    compare := operand (("==" | "=" | "!=" | "<>" | "<" | ">" | "<=" | ">=") operand)?
    operand := "(" expr ")" | literal | path ("." method "(" args ")")*
    literal := "string" (backslash escapes) | number | true | false | null
             | DateTime(y, m, d[, h, mi, s]) | DateTimeOffset(...) | Guid("...")
    path    := Name ("." Name)*        e.g. Contact.ContactID
    method  := Contains | StartsWith | EndsWith | ToLower | ToUpper | HasValue | Value

The filter is typed, as Xero's is (it is a .NET expression over the record
type): every property has the type Xero's published description gives it
(property_types.py, generated from xero_accounting.yaml) and each comparison
must compare like with like. A text literal compared with a Decimal,
DateTime, Guid or Boolean property is refused ("Operator '==' incompatible
with operand types 'Guid' and 'String'"), hence Guid("...") and
DateTime(y,m,d); numbers compare with Decimal and Int32 properties, true and
false with Boolean ones, null with anything. An unknown property, at any
level of a dotted path, is refused ("No property or field 'X' exists in
type 'Contact'"), and so is a string method on a property that is not text.
Record values are text; each is read as its property's type when compared.
Text comparisons and the string methods ignore case, as Xero's do; an absent
optional element is null.
"""
import datetime
import re
from decimal import Decimal, InvalidOperation

from .property_types import SCHEMAS


class FilterError(Exception):
    pass


TOKEN = re.compile(r"""
    \s*(?:
      (?P<string>"(?:[^"\\]|\\.)*")
    | (?P<number>-?\d+(?:\.\d+)?(?:[mMdDfFlL])?)
    | (?P<op>==|!=|<>|<=|>=|&&|\|\||[<>=!(),.])
    | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
    )""", re.X)

COMPARE_OPS = {"==", "=", "!=", "<>", "<", ">", "<=", ">="}
METHODS = {"contains", "startswith", "endswith", "tolower", "toupper", "hasvalue", "value",
           "trim"}


def tokenize(text):
    pos, out = 0, []
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise FilterError("Syntax error at position %d" % (pos + 1))
        pos = m.end()
        kind = m.lastgroup
        value = m.group(kind)
        if kind == "string":
            value = re.sub(r"\\(.)", lambda x: {"n": "\n", "t": "\t", "r": "\r"}.get(x.group(1), x.group(1)),
                           value[1:-1])
        out.append((kind, value, m.start(kind)))
    out.append(("end", None, len(text)))
    return out


class Typed:
    """A literal with its type: 'text', 'number', 'bool', 'null', 'date', 'guid'."""
    __slots__ = ("kind", "value")

    def __init__(self, kind, value):
        self.kind, self.value = kind, value


class Parser:
    def __init__(self, text):
        self.toks = tokenize(text)
        self.i = 0

    def peek(self):
        return self.toks[self.i]

    def take(self):
        t = self.toks[self.i]
        self.i += 1
        return t

    def expect(self, value):
        t = self.take()
        if t[1] != value:
            raise FilterError("'%s' expected at position %d" % (value, t[2] + 1))
        return t

    def is_word(self, t, *words):
        return t[0] == "name" and t[1].upper() in words

    def parse(self):
        node = self.or_expr()
        t = self.peek()
        if t[0] != "end":
            raise FilterError("Syntax error: ')' or operator expected at position %d" % (t[2] + 1))
        return node

    def or_expr(self):
        node = self.and_expr()
        while self.peek()[1] == "||" or self.is_word(self.peek(), "OR"):
            self.take()
            node = ("or", node, self.and_expr())
        return node

    def and_expr(self):
        node = self.unary()
        while self.peek()[1] == "&&" or self.is_word(self.peek(), "AND"):
            self.take()
            node = ("and", node, self.unary())
        return node

    def unary(self):
        t = self.peek()
        if t[1] == "!" or self.is_word(t, "NOT"):
            self.take()
            return ("not", self.unary())
        return self.compare()

    def compare(self):
        left = self.operand()
        t = self.peek()
        if t[0] == "op" and t[1] in COMPARE_OPS:
            self.take()
            right = self.operand()
            op = {"=": "==", "<>": "!="}.get(t[1], t[1])
            return ("cmp", op, left, right)
        return ("truth", left)

    def operand(self):
        t = self.take()
        kind, value, pos = t
        if value == "(" and kind == "op":
            node = self.or_expr()
            self.expect(")")
            return node
        if kind == "string":
            return ("lit", Typed("text", value))
        if kind == "number":
            return ("lit", Typed("number", Decimal(value.rstrip("mMdDfFlL"))))
        if kind == "name":
            word = value.lower()
            if word in ("true", "false"):
                return ("lit", Typed("bool", word == "true"))
            if word == "null":
                return ("lit", Typed("null", None))
            if word in ("datetime", "datetimeoffset") and self.peek()[1] == "(":
                return ("lit", Typed("date", self.datetime_args()))
            if word == "guid" and self.peek()[1] == "(":
                self.take()
                s = self.take()
                if s[0] != "string":
                    raise FilterError("Guid(\"...\") expects a quoted GUID")
                self.expect(")")
                if not re.fullmatch(r"[0-9a-fA-F]{8}-([0-9a-fA-F]{4}-){3}[0-9a-fA-F]{12}", s[1]):
                    raise FilterError("Guid should contain 32 digits with 4 dashes "
                                      "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).")
                return ("lit", Typed("guid", s[1].lower()))
            path = [value]
            node = None
            while self.peek()[1] == ".":
                self.take()
                n = self.take()
                if n[0] != "name":
                    raise FilterError("Identifier expected at position %d" % (n[2] + 1))
                if self.peek()[1] == "(" or n[1].lower() in ("hasvalue", "value") and n[1].lower() in METHODS:
                    if n[1].lower() not in METHODS:
                        raise FilterError("No applicable method '%s' exists" % n[1])
                    args = []
                    if self.peek()[1] == "(":
                        self.take()
                        if self.peek()[1] != ")":
                            args.append(self.or_expr_operand())
                            while self.peek()[1] == ",":
                                self.take()
                                args.append(self.or_expr_operand())
                        self.expect(")")
                    node = ("call", n[1].lower(), node or ("path", path), args)
                elif node is not None:
                    raise FilterError("Member access after a method call is not supported")
                else:
                    path.append(n[1])
            return node or ("path", path)
        raise FilterError("Expression expected at position %d" % (pos + 1))

    def or_expr_operand(self):
        return self.operand()

    def datetime_args(self):
        self.expect("(")
        nums = []
        while True:
            t = self.take()
            if t[0] != "number":
                raise FilterError("DateTime expects numbers at position %d" % (t[2] + 1))
            nums.append(int(Decimal(t[1].rstrip("mMdDfFlL"))))
            t = self.take()
            if t[1] == ")":
                break
            if t[1] != ",":
                raise FilterError("',' or ')' expected at position %d" % (t[2] + 1))
        if len(nums) not in (3, 6, 7):
            raise FilterError("No applicable constructor of DateTime takes %d arguments" % len(nums))
        try:
            return datetime.datetime(*nums[:6])
        except ValueError as e:
            raise FilterError("Invalid DateTime: %s" % e)


def compile_filter(text, type_name):
    """The checked, typed tree of a filter over records of schema type_name
    (Invoice, Contact ...); raises FilterError as Xero answers 400."""
    if type_name not in SCHEMAS:
        raise FilterError("No filter is possible on type '%s'" % type_name)
    try:
        node = Parser(text).parse()
        node, kind = Checker(type_name).check(node)
    except RecursionError:
        raise FilterError("The expression is nested too deeply")
    if kind != "bool":
        raise FilterError("Expression of type 'Boolean' expected")
    return node


def matches(node, record):
    try:
        return _truth(node, record)
    except RecursionError:
        raise FilterError("The expression is nested too deeply")


NUMERIC = {"decimal", "integer", "number"}
VALUE_KINDS = {"guid", "date", "decimal", "integer", "bool"}     # .NET value types
ORDERED = {"text", "guid", "date", "decimal", "integer", "number"}
TEXT_METHODS = {"contains", "startswith", "endswith"}
CASE_METHODS = {"tolower", "toupper", "trim"}


def dotnet_name(kind, node=None):
    """The .NET type name Xero's messages use for a kind."""
    if kind == "number":
        lit = node[1].value if node is not None and node[0] == "lit" else Decimal(0)
        return "Int32" if lit == lit.to_integral_value() and "." not in str(lit) else "Double"
    if kind.startswith("@"):
        return kind[1:]
    if kind.startswith("["):
        return "List`1"
    return {"text": "String", "guid": "Guid", "date": "DateTime", "decimal": "Decimal",
            "integer": "Int32", "bool": "Boolean", "null": "Object"}[kind]


class Checker:
    """Resolves each path against the schema and gives every node its kind."""

    def __init__(self, type_name):
        self.type_name = type_name

    def resolve(self, path):
        schema, kind = self.type_name, "@" + self.type_name
        for name in path:
            if not kind.startswith("@"):
                raise FilterError("No property or field '%s' exists in type '%s'"
                                  % (name, dotnet_name(kind)))
            schema = kind[1:]
            kind = SCHEMAS.get(schema, {}).get(name)
            if kind is None:
                raise FilterError("No property or field '%s' exists in type '%s'" % (name, schema))
        return kind

    def check(self, node):
        tag = node[0]
        if tag in ("or", "and"):
            a, ka = self.check(node[1])
            b, kb = self.check(node[2])
            for k in (ka, kb):
                if k != "bool":
                    raise FilterError("Operator '%s' incompatible with operand types '%s' and '%s'"
                                      % ("||" if tag == "or" else "&&", dotnet_name(ka, a),
                                         dotnet_name(kb, b)))
            return (tag, a, b), "bool"
        if tag == "not":
            a, ka = self.check(node[1])
            if ka != "bool":
                raise FilterError("Operator '!' incompatible with operand type '%s'" % dotnet_name(ka, a))
            return ("not", a), "bool"
        if tag == "truth":
            a, ka = self.check(node[1])
            if ka != "bool":
                raise FilterError("Expression of type 'Boolean' expected")
            return ("truth", a), "bool"
        if tag == "cmp":
            op = node[1]
            a, ka = self.check(node[2])
            b, kb = self.check(node[3])
            if not self.comparable(op, ka, kb):
                raise FilterError("Operator '%s' incompatible with operand types '%s' and '%s'"
                                  % (op, dotnet_name(ka, a), dotnet_name(kb, b)))
            return ("cmp", op, a, b), "bool"
        if tag == "lit":
            return node, node[1].kind
        if tag == "path":
            kind = self.resolve(node[1])
            return ("path", node[1], kind), kind
        if tag == "call":
            return self.check_call(node)
        raise FilterError("Expression expected")

    @staticmethod
    def comparable(op, ka, kb):
        if ka == "null" or kb == "null":
            return op in ("==", "!=")
        if ka in NUMERIC and kb in NUMERIC:
            return True
        if ka != kb:
            return False
        return op in ("==", "!=") or ka in ORDERED

    def check_call(self, node):
        name, target, args = node[1], node[2], node[3]
        target, kt = self.check(target)
        checked = [self.check(a) for a in args]
        nodes = [a for a, _ in checked]
        kinds = [k for _, k in checked]
        where = dotnet_name(kt, target)
        if name in ("hasvalue", "value"):
            if kt not in VALUE_KINDS or args:
                raise FilterError("No property or field '%s' exists in type '%s'"
                                  % ("HasValue" if name == "hasvalue" else "Value", where))
            return ("call", name, target, nodes), ("bool" if name == "hasvalue" else kt)
        if kt != "text":
            raise FilterError("No applicable method '%s' exists in type '%s'" % (METHOD_NAMES[name], where))
        if name in CASE_METHODS:
            if args:
                raise FilterError("No applicable method '%s' exists in type 'String'" % METHOD_NAMES[name])
            return ("call", name, target, nodes), "text"
        if kinds != ["text"]:
            raise FilterError("No applicable method '%s' exists in type 'String'" % METHOD_NAMES[name])
        return ("call", name, target, nodes), "bool"


METHOD_NAMES = {"contains": "Contains", "startswith": "StartsWith", "endswith": "EndsWith",
                "tolower": "ToLower", "toupper": "ToUpper", "trim": "Trim", "hasvalue": "HasValue",
                "value": "Value"}


def parse_datetime(text):
    try:
        return datetime.datetime.fromisoformat(text.rstrip("Z")[:26]) if text else None
    except ValueError:
        return None


def _read(raw, kind):
    """A record's text as a value of its property's kind (None when absent,
    empty or unreadable)."""
    if raw is None or raw == "":
        return None
    if kind.startswith("@") or kind.startswith("["):
        return raw
    if isinstance(raw, (dict, list)):
        return None
    if kind in NUMERIC:
        try:
            return Decimal(raw)
        except InvalidOperation:
            return None
    if kind == "date":
        return parse_datetime(raw)
    if kind == "bool":
        return {"true": True, "false": False}.get(raw.lower())
    return raw.lower()                       # text and guid: compared without regard to case


def _resolve(record, path):
    cur = record
    for name in path:
        if not isinstance(cur, dict):
            return None
        cur = cur.get(name)
    return cur


def read_value(record, path, kind):
    """The record's value at path as a value of the property's kind (text in
    lower case; None when absent, empty or unreadable)."""
    return _read(_resolve(record, path), kind)


def _value(node, record):
    """The node's value, of its checked kind (text in lower case)."""
    tag = node[0]
    if tag == "lit":
        lit = node[1]
        return lit.value.lower() if lit.kind in ("text", "guid") else lit.value
    if tag == "path":
        return _read(_resolve(record, node[1]), node[2])
    if tag == "call":
        name, target = node[1], node[2]
        if name == "hasvalue":
            return _value(target, record) is not None
        if name == "value":
            return _value(target, record)
        if target[0] == "path":
            raw = _resolve(record, target[1])
            text = raw if isinstance(raw, str) and raw != "" else None
        else:
            text = _value(target, record)
        if name in CASE_METHODS:
            if text is None:
                return None
            return {"tolower": text.lower, "toupper": text.upper, "trim": text.strip}[name]().lower()
        needle = _value(node[3][0], record)
        if text is None or needle is None:
            return False
        text = text.lower()
        return {"contains": needle in text, "startswith": text.startswith(needle),
                "endswith": text.endswith(needle)}[name]
    return _truth(node, record)


def _compare(op, x, y):
    if op == "==":
        return x == y
    if op == "!=":
        return x != y
    if x is None or y is None:
        return False
    return {"<": x < y, ">": x > y, "<=": x <= y, ">=": x >= y}[op]


def _truth(node, record):
    tag = node[0]
    if tag == "or":
        return _truth(node[1], record) or _truth(node[2], record)
    if tag == "and":
        return _truth(node[1], record) and _truth(node[2], record)
    if tag == "not":
        return not _truth(node[1], record)
    if tag == "cmp":
        return _compare(node[1], _value(node[2], record), _value(node[3], record))
    if tag == "truth":
        return _value(node[1], record) is True
    raise FilterError("Expression of type 'Boolean' expected")
