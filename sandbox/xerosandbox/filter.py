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

Record values are text; each comparison converts the record's text to the
type of the other side (number, date, boolean, GUID). Text comparisons and
the string methods ignore case, as Xero's do. A property that no record of
the collection has is an error, as in Xero ("No property or field 'X' exists
in type 'Invoice'"); an absent optional element is null.
"""
import datetime
import re
from decimal import Decimal, InvalidOperation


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


def compile_filter(text):
    try:
        return Parser(text).parse()
    except RecursionError:
        raise FilterError("The expression is nested too deeply")


def matches(node, record):
    try:
        return _truth(node, record)
    except RecursionError:
        raise FilterError("The expression is nested too deeply")


def paths_of(node, out=None):
    """Top-level property names a filter uses (for unknown-property errors)."""
    out = [] if out is None else out
    if isinstance(node, tuple):
        if node[0] == "path":
            out.append(node[1][0])
        else:
            for x in node[1:]:
                if isinstance(x, (tuple, list)):
                    for y in (x if isinstance(x, list) else [x]):
                        paths_of(y, out)
    return out


def parse_datetime(text):
    try:
        return datetime.datetime.fromisoformat(text.rstrip("Z")[:26]) if text else None
    except ValueError:
        return None


def _coerce(raw, kind):
    """Record text -> value comparable with a literal of this kind (or None)."""
    if raw is None or isinstance(raw, (dict, list)):
        return None
    if kind == "number":
        try:
            return Decimal(raw)
        except InvalidOperation:
            return None
    if kind == "date":
        return parse_datetime(raw)
    if kind == "bool":
        return {"true": True, "false": False}.get(raw.lower())
    return raw.lower()


def _resolve(record, path):
    cur = record
    for name in path:
        if not isinstance(cur, dict):
            return None
        cur = cur.get(name)
    return cur


def _value(node, record):
    """('raw', text) for record values, ('lit', Typed) for literals."""
    tag = node[0]
    if tag == "lit":
        return node[1]
    if tag == "path":
        v = _resolve(record, node[1])
        return Typed("raw", v)
    if tag == "call":
        name, target, args = node[1], _value(node[2], record), [_value(a, record) for a in node[3]]
        text = target.value if target.kind in ("raw", "text") else None
        if name == "hasvalue":
            return Typed("bool", text not in (None, ""))
        if name == "value":
            return target
        if name in ("tolower", "toupper", "trim"):
            if text is None:
                return Typed("null", None)
            return Typed("text", {"tolower": text.lower, "toupper": text.upper, "trim": text.strip}[name]())
        if len(args) != 1:
            raise FilterError("Method '%s' takes one argument" % name)
        arg = args[0]
        needle = arg.value if arg.kind in ("text", "raw") else None
        if text is None or needle is None or isinstance(text, (dict, list)):
            return Typed("bool", False)
        text, needle = text.lower(), needle.lower()
        return Typed("bool", {"contains": needle in text, "startswith": text.startswith(needle),
                              "endswith": text.endswith(needle)}[name])
    return Typed("bool", _truth(node, record))


def _compare(op, a, b):
    if a.kind == "raw" and b.kind == "raw":
        x = a.value.lower() if isinstance(a.value, str) else a.value
        y = b.value.lower() if isinstance(b.value, str) else b.value
    elif a.kind == "raw" or b.kind == "raw":
        raw, lit = (a, b) if a.kind == "raw" else (b, a)
        if lit.kind == "null":
            x, y = raw.value if raw.value not in ("",) else None, None
        else:
            lv = lit.value
            if lit.kind == "text":
                lv = lv.lower()
            rv = _coerce(raw.value, lit.kind if lit.kind != "guid" else "text")
            x, y = (rv, lv) if a.kind == "raw" else (lv, rv)
    else:
        x, y = a.value, b.value
        if a.kind == "text":
            x = x.lower()
        if b.kind == "text" and isinstance(y, str):
            y = y.lower()
    if op == "==":
        return x == y
    if op == "!=":
        return x != y
    if x is None or y is None:
        return False
    try:
        return {"<": x < y, ">": x > y, "<=": x <= y, ">=": x >= y}[op]
    except TypeError:
        raise FilterError("Operator '%s' incompatible with operand types" % op)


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
        v = _value(node[1], record)
        if v.kind == "bool":
            return v.value
        if v.kind == "raw" and isinstance(v.value, str) and v.value.lower() in ("true", "false"):
            return v.value.lower() == "true"
        raise FilterError("Expression of type 'Boolean' expected")
    raise FilterError("Expression of type 'Boolean' expected")

