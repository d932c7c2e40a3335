"""Scalar functions through pyodbc and the unixODBC driver manager.

Each function has a table of cases, `SELECT <call>` with no FROM clause, and
the expected value is computed here with Python's own string, math, datetime
and C-library functions, or worked out by hand where noted. The last tests
check SQLGetInfo's function bitmasks: every bit the driver sets names a
function that runs and gives the right answer.
"""
import calendar
import ctypes
import xml.etree.ElementTree as ET
import math
import os
import sys
import tempfile
import time
import unittest
from datetime import date, datetime, time as dtime, timedelta
from decimal import Decimal

from driver_env import sandbox_keys  # first: may re-run under the sanitizers

import pyodbc  # noqa: E402

from fixture import Sandbox  # noqa: E402

SQL_ATTR_CURRENT_CATALOG = 109


def sql_text(s):
    """A Python string as an SQL character literal."""
    return "'" + s.replace("'", "''") + "'"


def ascii_upper(s):
    return "".join(c.upper() if c.isascii() else c for c in s)


def ascii_lower(s):
    return "".join(c.lower() if c.isascii() else c for c in s)


def soundex(s):
    """The four-character code: the first letter, then the digit of each
    further letter that is not 0 and differs from the last one written."""
    table = {}
    for letters, digit in (("AEIOUHWY", "0"), ("BFPV", "1"), ("CGJKQSXZ", "2"), ("DT", "3"),
                           ("L", "4"), ("MN", "5"), ("R", "6")):
        for ch in letters:
            table[ch] = digit
    if not s or not ("A" <= s[0].upper() <= "Z"):
        return None
    code = s[0].upper()
    for ch in s[1:]:
        digit = table.get(ch.upper()) if ch.isascii() else None
        if digit and digit != "0" and digit != code[-1]:
            code += digit
        if len(code) == 4:
            break
    return code.ljust(4, "0")


def difference(a, b):
    ca, cb = soundex(a), soundex(b)
    if ca is None or cb is None:
        return 27000
    return 1000 * abs(ord(ca[0]) - ord(cb[0])) + abs(int(ca[1:]) - int(cb[1:]))


def dayofweek(d):
    return d.isoweekday() % 7 + 1  # Sunday 1 .. Saturday 7


def week(d):
    """Weeks start on Sunday and 1 January is in week 1."""
    jan1 = date(d.year, 1, 1)
    return int(d.strftime("%U")) + (0 if dayofweek(jan1) == 1 else 1)


def add_months(d, n):
    """Calendar months; the day is cut to the end of a shorter month."""
    m = d.year * 12 + d.month - 1 + n
    y, m = divmod(m, 12)
    day = min(d.day, calendar.monthrange(y, m + 1)[1])
    return d.replace(year=y, month=m + 1, day=day)


def raw_records(sb, path, element):
    """The records of a raw GET of the sandbox, each a dict of its direct
    children's text."""
    status, _, body = sb.api("GET", path)
    if status != 200:
        raise AssertionError("raw GET %s: %d" % (path, status))
    return [{child.tag: child.text for child in rec if len(child) == 0}
            for rec in ET.fromstring(body).iter(element)]


def ts_literal(t):
    return "CAST('%s' AS TIMESTAMP)" % t.isoformat(" ")


class Functions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.dir.name, "odbcinst.ini"), "w") as f:
            f.write("[CV Functions Driver]\nDriver=%s\n" % os.environ["CV_DRIVER"])
        with open(os.path.join(cls.dir.name, "odbc.ini"), "w") as f:
            f.write("")
        os.environ["ODBCSYSINI"] = cls.dir.name
        os.environ["ODBCINI"] = os.path.join(cls.dir.name, "odbc.ini")
        cls.sb = Sandbox(minute_limit=100000).start()
        cls.conn = cls.connect()
        cls.cur = cls.conn.cursor()

    @classmethod
    def tearDownClass(cls):
        cls.conn.close()
        cls.sb.stop()
        cls.dir.cleanup()

    @classmethod
    def connect(cls, extra="", **kw):
        sb = cls.sb
        keys = sandbox_keys(sb)
        text = "DRIVER={CV Functions Driver};" + "".join("%s=%s;" % kv for kv in keys) + extra
        return pyodbc.connect(text, autocommit=True, **kw)

    # Helpers.

    def value(self, expr):
        return self.cur.execute("SELECT " + expr).fetchone()[0]

    def check_cases(self, cases):
        for expr, expected in cases:
            with self.subTest(expr=expr):
                got = self.value(expr)
                if isinstance(expected, float):
                    self.assertIsInstance(got, float)
                    self.assertTrue(math.isclose(got, expected, rel_tol=1e-12, abs_tol=1e-15),
                                    "%r != %r" % (got, expected))
                else:
                    self.assertEqual(got, expected)
                    self.assertEqual(type(got), type(expected))

    def check_errors(self, cases):
        for expr, state, text in cases:
            with self.subTest(expr=expr):
                with self.assertRaises(pyodbc.Error) as caught:
                    self.value(expr)
                self.assertEqual(caught.exception.args[0], state)
                self.assertIn(text, caught.exception.args[1])

    # String functions.

    def test_length_and_position(self):
        words = ["", "a", "ab  ", "héllo", "naïve café ", "日本語", "   "]
        cases = []
        for w in words:
            s = sql_text(w)
            cases += [
                ("{fn CHAR_LENGTH(%s)}" % s, len(w)),
                ("{fn CHARACTER_LENGTH(%s)}" % s, len(w)),
                ("CHAR_LENGTH(%s)" % s, len(w)),
                ("CHARACTER_LENGTH(%s)" % s, len(w)),
                ("{fn OCTET_LENGTH(%s)}" % s, len(w.encode())),
                ("OCTET_LENGTH(%s)" % s, len(w.encode())),
                ("{fn BIT_LENGTH(%s)}" % s, 8 * len(w.encode())),
                ("BIT_LENGTH(%s)" % s, 8 * len(w.encode())),
                ("{fn LENGTH(%s)}" % s, len(w.rstrip(" "))),
                ("{fn LEN(%s)}" % s, len(w.rstrip(" "))),
            ]
        for needle, hay, start in [("b", "abcb", 3), ("x", "abc", 1), ("l", "héllo", 1),
                                   ("é", "héllo", 1), ("語", "日本語", 1), ("b", "abcb", -5),
                                   ("b", "abcb", 5), ("", "abc", 2), ("ab", "ab", 1),
                                   ("b", "ab", 2)]:
            expected = 0 if start > len(hay) else hay.find(needle, max(start, 1) - 1) + 1
            cases.append(("{fn LOCATE(%s, %s, %d)}" % (sql_text(needle), sql_text(hay), start),
                          expected))
        # A character outside the 16-bit plane, made inside the driver (4 bytes in UTF-8).
        smiley = "{fn CONCAT({fn CHAR(128512)}, 'x ')}"
        cases += [
            ("{fn CHAR_LENGTH(%s)}" % smiley, len("\U0001F600x")),
            ("{fn OCTET_LENGTH(%s)}" % smiley, len("\U0001F600x".encode())),
            ("{fn LOCATE('x', %s)}" % smiley, 2),
            ("{fn LEFT(%s, 1)}" % smiley, "\U0001F600"),
            ("{fn RIGHT(%s, 1)}" % smiley, "x"),
            ("{fn ASCII(%s)}" % smiley, 0x1F600),
        ]
        cases += [
            ("{fn LOCATE('b', 'abcb')}", 2),
            ("{fn LOCATE('b', 'abcb', NULL)}", 2),  # a NULL start counts as 1
            ("{fn LOCATE('lo', 'héllo')}", 4),
        ]
        for needle, hay in [("b ", "abc"), ("l", "héllo"), ("", "abc"), ("z", "abc"),
                            ("本語", "日本語"), ("c", "abc ")]:
            expected = hay.find(needle.rstrip(" ")) + 1
            cases.append(("POSITION(%s IN %s)" % (sql_text(needle), sql_text(hay)), expected))
            cases.append(("{fn POSITION(%s IN %s)}" % (sql_text(needle), sql_text(hay)),
                          expected))
        cases += [
            ("{fn ASCII('A')}", 65),
            ("{fn ASCII('')}", 0),
            ("{fn ASCII('é')}", ord("é")),
            ("{fn ASCII('€uro')}", ord("€")),
        ]
        self.check_cases(cases)

    def test_pieces_of_text(self):
        cases = []
        for w in ["abcdef", "héllo wörld", "ab  ", "", "日本語テキスト"]:
            s = sql_text(w)
            t = w.rstrip(" ")
            for n in [-1, 0, 2, 3, 20]:
                cases.append(("{fn LEFT(%s, %d)}" % (s, n), w[:n] if n > 0 else ""))
                cases.append(("{fn RIGHT(%s, %d)}" % (s, n), t[-n:] if n > 0 else ""))
            for start, n in [(1, 2), (2, 3), (3, 1), (2, 0), (5, 1), (0, 2), (-1, 2), (3, 100)]:
                if start < 1 or start > len(t):
                    expected = ""
                elif n == 0:
                    expected = t[start - 1:]
                else:
                    expected = t[start - 1:start - 1 + n]
                cases.append(("{fn SUBSTRING(%s, %d, %d)}" % (s, start, n), expected))
                cases.append(("{fn SUBSTR(%s, %d, %d)}" % (s, start, n), expected))
                cases.append(("{fn MID(%s, %d, %d)}" % (s, start, n), expected))
                cases.append(("SUBSTRING(%s FROM %d FOR %d)" % (s, start, n), expected))
            cases.append(("{fn MID(%s, 2)}" % s, t[1:]))
            cases.append(("SUBSTRING(%s FROM 2)" % s, t[1:]))
        # The documented examples, by hand.
        cases += [
            ("{fn SUBSTRING('abcdef', 2, 3)}", "bcd"),
            ("{fn SUBSTRING('abc', 3, 1)}", "c"),
            ("{fn SUBSTRING('abc', 2, 0)}", "bc"),
            ("{fn SUBSTRING('abc', 5, 1)}", ""),
        ]
        for s, start, n, t in [("abcdef", 3, 2, "XY"), ("abcdef", 1, 2, "XY"),
                               ("abc  ", 2, 1, "é "), ("héllo", 2, 1, "e"), ("abc", 5, 1, "Z"),
                               ("abc", 2, 0, "Z"), ("abc", 2, 10, ""), ("", 1, 1, "x")]:
            s2, t2 = s.rstrip(" "), t.rstrip(" ")
            expected = s2[:start - 1] + t2 + s2[start - 1 + n:]
            cases.append(("{fn INSERT(%s, %d, %d, %s)}" % (sql_text(s), start, n, sql_text(t)),
                          expected))
        self.check_cases(cases)

    def test_building_text(self):
        cases = []
        for a, b in [("a  ", "b "), ("é", "ü"), ("", ""), ("x", ""), ("日本", "語 ")]:
            cases.append(("{fn CONCAT(%s, %s)}" % (sql_text(a), sql_text(b)),
                          a.rstrip(" ") + b.rstrip(" ")))
        for s, n in [("ab ", 3), ("é", 4), ("x", 0), ("x", -2), ("", 5)]:
            cases.append(("{fn REPEAT(%s, %d)}" % (sql_text(s), n),
                          s.rstrip(" ") * max(n, 0)))
        for n in [0, 1, 7, -3]:
            cases.append(("{fn SPACE(%d)}" % n, " " * max(n, 0)))
        for s, a, b in [("aXbXc", "X", "éé"), ("aaa", "aa", "b"), ("abc", "", "x"),
                        ("héllo héllo", "é", "e"), ("abc  ", "c ", "Z  "), ("abc", "abc", ""),
                        ("日本語", "本", "-")]:
            s2, a2, b2 = s.rstrip(" "), a.rstrip(" "), b.rstrip(" ")
            expected = s2.replace(a2, b2) if a2 else s2
            cases.append(("{fn REPLACE(%s, %s, %s)}" % (sql_text(s), sql_text(a), sql_text(b)),
                          expected))
        for w in ["  a b  ", "", "   ", "héllo ", " ÄÖü mixed Case "]:
            s = sql_text(w)
            cases += [
                ("{fn LTRIM(%s)}" % s, w.lstrip(" ")),
                ("{fn RTRIM(%s)}" % s, w.rstrip(" ")),
                ("TRIM(%s)" % s, w.strip(" ")),
                ("TRIM(BOTH FROM %s)" % s, w.strip(" ")),
                ("TRIM(LEADING FROM %s)" % s, w.lstrip(" ")),
                ("TRIM(TRAILING FROM %s)" % s, w.rstrip(" ")),
                ("{fn UCASE(%s)}" % s, ascii_upper(w)),
                ("{fn UPPER(%s)}" % s, ascii_upper(w)),
                ("UPPER(%s)" % s, ascii_upper(w)),
                ("{fn LCASE(%s)}" % s, ascii_lower(w)),
                ("{fn LOWER(%s)}" % s, ascii_lower(w)),
                ("LOWER(%s)" % s, ascii_lower(w)),
            ]
        cases += [
            ("TRIM(LEADING 'x' FROM 'xxaxx')", "axx"),
            ("TRIM(TRAILING 'é' FROM 'éaéé')", "éa"),
            ("TRIM('x' FROM 'xxaxx')", "a"),
            # Only the blank is trimmed: a tab stays.
            ("{fn LTRIM({fn CONCAT({fn CHAR(9)}, ' a')})}", "\t a"),
            ("{fn RTRIM({fn CONCAT('a', {fn CHAR(9)})})}", "a\t"),
        ]
        for n in [65, 97, 233, 0x20AC, 0x1F600]:
            cases.append(("{fn CHAR(%d)}" % n, chr(n)))
        cases += [("{fn CHAR(0)}", None), ("{fn CHAR(-1)}", None), ("{fn CHAR(1114112)}", None)]
        self.check_cases(cases)

    def test_soundex_and_difference(self):
        names = ["Robert", "Rupert", "Rubin", "Ashcraft", "Tymczak", "Pfister", "Lee", "a",
                 "1abc", "", "Müller", "O'Hara"]
        cases = []
        for n in names:
            cases.append(("{fn SOUNDEX(%s)}" % sql_text(n), soundex(n)))
        for a, b in [("Robert", "Rupert"), ("Robert", "Rubin"), ("Smith", "Smyth"),
                     ("Ashcraft", "Tymczak"), ("1abc", "Robert"), ("", "")]:
            cases.append(("{fn DIFFERENCE(%s, %s)}" % (sql_text(a), sql_text(b)),
                          difference(a, b)))
        # The documented examples, by hand.
        cases += [("{fn SOUNDEX('Robert')}", "R163"), ("{fn DIFFERENCE('Robert', 'Rupert')}", 0)]
        self.check_cases(cases)

    # Numeric functions.

    def test_numeric(self):
        cases = []
        for x in [0.0, 0.5, -0.5, 1.0, -1.0, 0.25]:
            cases += [("{fn ACOS(%r)}" % x, math.acos(x)), ("{fn ASIN(%r)}" % x, math.asin(x))]
        for x in [0.0, 1.0, -2.5, 3.0, 100.0, 1e-3]:
            cases += [
                ("{fn ATAN(%r)}" % x, math.atan(x)),
                ("{fn COS(%r)}" % x, math.cos(x)),
                ("{fn SIN(%r)}" % x, math.sin(x)),
                ("{fn TAN(%r)}" % x, math.tan(x)),
                ("{fn EXP(%r)}" % x, math.exp(x)),
                ("{fn DEGREES(%r)}" % x, math.degrees(x)),
                ("{fn RADIANS(%r)}" % x, math.radians(x)),
                ("{fn ABS(%r)}" % x, abs(x)),
                ("{fn CCUR(%r)}" % x, x),
                ("{fn SIGN(%r)}" % x, (x > 0) - (x < 0)),
                ("{fn CEILING(%r)}" % x, math.ceil(x)),
                ("{fn FLOOR(%r)}" % x, math.floor(x)),
                ("{fn INT(%r)}" % x, math.trunc(x)),
            ]
            if x != 0:
                cases.append(("{fn COT(%r)}" % x, 1 / math.tan(x)))
            if x > 0:
                cases += [("{fn LOG(%r)}" % x, math.log(x)),
                          ("{fn LOG10(%r)}" % x, math.log10(x)),
                          ("{fn SQRT(%r)}" % x, math.sqrt(x))]
        for y, x in [(1.0, 2.0), (-1.0, -1.0), (0.0, -1.0), (3.0, 0.0)]:
            cases.append(("{fn ATAN2(%r, %r)}" % (y, x), math.atan2(y, x)))
        for a, b in [(7, 3), (-7, 3), (7, -3), (-7, -3), (0, 5), (2147483647, 2),
                     (-2147483647 - 1, -1)]:
            cases.append(("{fn MOD(%d, %d)}" % (a, b), int(math.fmod(a, b))))
        for x, n in [(2.0, 10), (2.5, 2), (2.0, -1), (-3.0, 3), (10.0, 0), (0.0, 0)]:
            cases.append(("{fn POWER(%r, %d)}" % (x, n), math.pow(x, n)))
        for x, n in [(1.25, 1), (-1.25, 1), (1234.5, -2), (0.5, 0), (-0.5, 0), (2.5, 0),
                     (-2.5, 0), (0.125, 2), (-7.0, -1)]:
            cases.append(("{fn ROUND(%r, %d)}" % (x, n),
                          math.floor(x * 10 ** n + 0.5) / 10 ** n if n >= 0
                          else float(math.floor(x / 10 ** -n + 0.5) * 10 ** -n)))
        for x, n in [(2.349, 2), (-2.349, 2), (1234.5, -2), (0.999, 0), (-0.999, 0), (5.0, 3)]:
            cases.append(("{fn TRUNCATE(%r, %d)}" % (x, n),
                          math.trunc(x * 10 ** n) / 10 ** n if n >= 0
                          else float(math.trunc(x / 10 ** -n) * 10 ** -n)))
        cases += [
            # Integers keep their type; the description makes them doubles.
            ("{fn ABS(-3)}", 3.0),
            ("{fn ABS(CAST(-1.50 AS NUMERIC(10,2)))}", Decimal("1.50")),
            ("{fn PI()}", math.pi),
            ("{fn DEGREES({fn PI()})}", 180.0),
            ("{fn CEILING(-0.5)}", 0),
            ("{fn FLOOR(2147483647.5)}", 2147483647),
            # By hand: halves go up; the documented examples.
            ("{fn ROUND(1.25, 1)}", 1.3),
            ("{fn ROUND(-1.25, 1)}", -1.2),
            ("{fn TRUNCATE(2.349, 2)}", 2.34),
            ("{fn MOD(-7, 3)}", -1),
        ]
        for text in ["  &H1F", "&HFFFF", "&h7fff", "&H10000", "&O17", "&o777", "&O8", "&H",
                     "12.5abc", "", "1 2 3", "-4.5", "+7", "abc", "3.2.1", "\t", "1e5"]:
            s = "".join(ch for ch in text if ch not in " \t\n")
            if s.startswith(("&H", "&h", "&O", "&o")):
                base = 16 if s[1] in "Hh" else 8
                digits = ""
                for ch in s[2:]:
                    if ch in ("0123456789abcdefABCDEF" if base == 16 else "01234567"):
                        digits += ch
                    else:
                        break
                v = int(digits, base) if digits else 0
                if digits and len(digits) <= 4 and v >= 0x8000:
                    v -= 0x10000
                expected = float(v)
            else:
                run = ""
                for i, ch in enumerate(s):
                    if ch.isdigit() or ch == "." or (i == 0 and ch in "+-"):
                        run += ch
                    else:
                        break
                parts = run.split(".")
                run = parts[0] + ("." + parts[1] if len(parts) > 1 else "")
                expected = float(run) if run.strip("+-.") else 0.0
            cases.append(("{fn VAL(%s)}" % sql_text(text.replace("\t", " ")), expected))
        cases += [("{fn VAL('  &H1F')}", 31.0), ("{fn VAL('12.5abc')}", 12.5)]
        self.check_cases(cases)

    def test_rand_uses_the_c_library_generator(self):
        libc = ctypes.CDLL(None)
        libc.srand(12345)
        first, second = libc.rand(), libc.rand()
        self.assertEqual(self.value("{fn RAND(12345)}"), float(first))
        self.assertEqual(self.value("{fn RAND()}"), float(second))
        self.assertIsNone(self.value("{fn RAND(NULL)}"))

    # Date and time functions.

    def test_parts_of_dates(self):
        days = [date(2024, 2, 29), date(2023, 12, 31), date(2024, 1, 7), date(2000, 2, 29),
                date(1900, 3, 1), date(2024, 3, 31), date(2023, 1, 1), date(2024, 12, 1),
                date(2021, 1, 2), date(1999, 12, 31)]
        cases = []
        for d in days:
            for lit in ["{d '%s'}" % d.isoformat(), "{ts '%s 13:45:59'}" % d.isoformat()]:
                cases += [
                    ("{fn YEAR(%s)}" % lit, d.year),
                    ("{fn MONTH(%s)}" % lit, d.month),
                    ("{fn DAYOFMONTH(%s)}" % lit, d.day),
                    ("{fn QUARTER(%s)}" % lit, (d.month - 1) // 3 + 1),
                    ("{fn DAYOFWEEK(%s)}" % lit, dayofweek(d)),
                    ("{fn WEEKDAY(%s)}" % lit, dayofweek(d)),
                    ("{fn DAYOFYEAR(%s)}" % lit, d.timetuple().tm_yday),
                    ("{fn WEEK(%s)}" % lit, week(d)),
                    ("{fn DAYNAME(%s)}" % lit, calendar.day_name[d.weekday()]),
                    ("{fn MONTHNAME(%s)}" % lit, calendar.month_name[d.month]),
                    ("{fn EXTRACT(YEAR FROM %s)}" % lit, d.year),
                    ("{fn EXTRACT(MONTH FROM %s)}" % lit, d.month),
                    ("{fn EXTRACT(DAY FROM %s)}" % lit, d.day),
                    ("{fn DATEPART('yyyy', %s)}" % lit, d.year),
                    ("{fn DATEPART('q', %s)}" % lit, (d.month - 1) // 3 + 1),
                    ("{fn DATEPART('m', %s)}" % lit, d.month),
                    ("{fn DATEPART('d', %s)}" % lit, d.day),
                    ("{fn DATEPART('y', %s)}" % lit, d.timetuple().tm_yday),
                    ("{fn DATEPART('w', %s)}" % lit, dayofweek(d)),
                    ("{fn DATEPART('ww', %s)}" % lit, week(d)),
                ]
        for lit, (h, m, s) in [("{ts '2024-02-29 13:45:59'}", (13, 45, 59)),
                               ("{t '23:59:58'}", (23, 59, 58)), ("{d '2024-02-29'}", (0, 0, 0))]:
            cases += [
                ("{fn HOUR(%s)}" % lit, h), ("{fn MINUTE(%s)}" % lit, m),
                ("{fn SECOND(%s)}" % lit, s),
                ("{fn EXTRACT(HOUR FROM %s)}" % lit, h),
                ("{fn EXTRACT(MINUTE FROM %s)}" % lit, m),
                ("{fn EXTRACT(SECOND FROM %s)}" % lit, s),
                ("{fn DATEPART('h', %s)}" % lit, h), ("{fn DATEPART('n', %s)}" % lit, m),
                ("{fn DATEPART('s', %s)}" % lit, s),
            ]
        cases += [
            ("{fn YEAR('2019-05-01')}", 2019),
            ("{fn YEAR('1987 and more')}", 1987),
            ("{fn EXTRACT(YEAR FROM {t '10:11:12'})}", 0),
            # Intervals give their fields (by hand).
            ("{fn EXTRACT(YEAR FROM INTERVAL '3-07' YEAR TO MONTH)}", 3),
            ("{fn EXTRACT(MONTH FROM INTERVAL '3-07' YEAR TO MONTH)}", 7),
            ("{fn EXTRACT(MONTH FROM INTERVAL '30' MONTH)}", 6),
            ("{fn EXTRACT(DAY FROM INTERVAL '2 03:04:05' DAY TO SECOND)}", 2),
            ("{fn EXTRACT(HOUR FROM INTERVAL '2 03:04:05' DAY TO SECOND)}", 3),
            ("{fn EXTRACT(MINUTE FROM INTERVAL '2 03:04:05' DAY TO SECOND)}", 4),
            ("{fn EXTRACT(SECOND FROM INTERVAL '2 03:04:05' DAY TO SECOND)}", 5),
            ("{fn EXTRACT(HOUR FROM INTERVAL '50' HOUR)}", 2),
            ("{fn EXTRACT(DAY FROM INTERVAL '50' HOUR)}", 2),
            ("{fn EXTRACT(DAY FROM INTERVAL -'2 03' DAY TO HOUR)}", -2),
        ]
        self.check_cases(cases)

    def test_timestampadd(self):
        cases = []
        for d in [date(2024, 1, 31), date(2024, 2, 28), date(2024, 2, 29), date(2023, 12, 31),
                  date(2023, 2, 28)]:
            lit = "{d '%s'}" % d.isoformat()
            for n in [1, -1, 12, 0]:
                cases += [
                    ("{fn TIMESTAMPADD(SQL_TSI_DAY, %d, %s)}" % (n, lit), d + timedelta(days=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_WEEK, %d, %s)}" % (n, lit),
                     d + timedelta(weeks=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_MONTH, %d, %s)}" % (n, lit), add_months(d, n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_QUARTER, %d, %s)}" % (n, lit),
                     add_months(d, 3 * n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_YEAR, %d, %s)}" % (n, lit),
                     add_months(d, 12 * n)),
                    # Clock units make a timestamp of a date.
                    ("{fn TIMESTAMPADD(SQL_TSI_HOUR, %d, %s)}" % (n, lit),
                     datetime.combine(d, dtime()) + timedelta(hours=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_MINUTE, %d, %s)}" % (n, lit),
                     datetime.combine(d, dtime()) + timedelta(minutes=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_SECOND, %d, %s)}" % (n, lit),
                     datetime.combine(d, dtime()) + timedelta(seconds=n)),
                ]
        for t in [datetime(2024, 2, 28, 23, 30, 0), datetime(2024, 1, 31, 12, 0, 0, 250000),
                  datetime(2023, 12, 31, 23, 59, 59)]:
            lit = ts_literal(t)
            for n in [1, -1, 90, 0]:
                cases += [
                    ("{fn TIMESTAMPADD(SQL_TSI_SECOND, %d, %s)}" % (n, lit),
                     t + timedelta(seconds=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_MINUTE, %d, %s)}" % (n, lit),
                     t + timedelta(minutes=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_HOUR, %d, %s)}" % (n, lit), t + timedelta(hours=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_DAY, %d, %s)}" % (n, lit), t + timedelta(days=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_WEEK, %d, %s)}" % (n, lit),
                     t + timedelta(weeks=n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_MONTH, %d, %s)}" % (n, lit), add_months(t, n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_QUARTER, %d, %s)}" % (n, lit),
                     add_months(t, 3 * n)),
                    ("{fn TIMESTAMPADD(SQL_TSI_YEAR, %d, %s)}" % (n, lit),
                     add_months(t, 12 * n)),
                ]
            cases.append(("{fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 500000000, %s)}" % lit,
                          t + timedelta(microseconds=500000)))
        for tm, unit, n, expected in [("23:30:00", "HOUR", 1, dtime(0, 30)),
                                      ("00:00:10", "SECOND", -20, dtime(23, 59, 50)),
                                      ("12:00:00", "MINUTE", 150, dtime(14, 30))]:
            cases.append(("{fn TIMESTAMPADD(SQL_TSI_%s, %d, {t '%s'})}" % (unit, n, tm),
                          expected))
        cases += [
            ("{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {d '2024-02-28'})}", date(2024, 2, 29)),
            ("{fn TIMESTAMPADD(SQL_TSI_DAY, 2.9, {d '2024-02-28'})}", date(2024, 3, 1)),
        ]
        self.check_cases(cases)

    def test_differences(self):
        pairs = [(datetime(2024, 1, 10), datetime(2024, 1, 1)),
                 (datetime(2024, 2, 28, 23, 0), datetime(2024, 3, 1, 1, 30, 15)),
                 (datetime(2023, 12, 31, 23, 59, 59), datetime(2024, 1, 1)),
                 (datetime(2000, 2, 29), datetime(2024, 2, 29, 12)),
                 (datetime(2024, 3, 1, 0, 0, 1), datetime(2024, 3, 1))]
        cases = []
        for a, b in pairs:
            secs = (b - a).total_seconds()
            whole = lambda per: int(math.copysign(math.floor(abs(secs) / per), secs))  # noqa
            for unit, code, per in [("SECOND", "s", 1), ("MINUTE", "n", 60), ("HOUR", "h", 3600),
                                    ("DAY", "d", 86400), ("WEEK", "ww", 7 * 86400)]:
                expected = whole(per)
                cases.append(("{fn TIMESTAMPDIFF(SQL_TSI_%s, %s, %s)}"
                              % (unit, ts_literal(a), ts_literal(b)), expected))
                cases.append(("{fn DATEDIFF('%s', %s, %s)}" % (code, ts_literal(a), ts_literal(b)),
                              expected))
        # Whole calendar months, worked out by hand.
        for a, b, months in [("2024-01-31", "2024-02-29", 0), ("2024-02-01", "2024-03-01", 1),
                             ("2024-03-01", "2024-02-01", -1), ("2023-02-28", "2024-02-29", 12),
                             ("2024-02-29", "2025-02-28", 11), ("2020-01-15", "2024-07-14", 53),
                             ("2024-07-14", "2020-01-15", -53), ("2024-05-06", "2024-05-06", 0)]:
            da, db = "{d '%s'}" % a, "{d '%s'}" % b
            sign = -1 if months < 0 else 1
            for unit, code, per in [("MONTH", "m", 1), ("QUARTER", "q", 3), ("YEAR", "yyyy", 12)]:
                expected = sign * (abs(months) // per)
                cases.append(("{fn TIMESTAMPDIFF(SQL_TSI_%s, %s, %s)}" % (unit, da, db),
                              expected))
                cases.append(("{fn DATEDIFF('%s', %s, %s)}" % (code, da, db), expected))
        cases += [
            ("{fn TIMESTAMPDIFF(SQL_TSI_DAY, {d '2024-01-10'}, {d '2024-01-01'})}", -9),
            ("{fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2024-01-31 10:00:00'},"
             " {ts '2024-02-29 10:00:00'})}", 0),
            ("{fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2024-01-29 10:00:00'},"
             " {ts '2024-02-29 09:59:59'})}", 0),
            ("{fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2024-01-29 10:00:00'},"
             " {ts '2024-02-29 10:00:00'})}", 1),
            ("{fn TIMESTAMPDIFF(SQL_TSI_FRAC_SECOND, %s, %s)}"
             % (ts_literal(datetime(2024, 1, 1)),
                ts_literal(datetime(2024, 1, 1, 0, 0, 1, 500000))),
             1500000000),
            ("{fn TIMESTAMPDIFF(SQL_TSI_SECOND, {d '2024-03-01'}, {d '2024-02-28'})}",
             -2 * 86400),
        ]
        self.check_cases(cases)

    def test_current_date_and_time_are_one_local_instant(self):
        for zone in ["UTC", "Pacific/Auckland", "America/Los_Angeles"]:
            with self.subTest(zone=zone):
                old = os.environ.get("TZ")
                os.environ["TZ"] = zone
                time.tzset()
                try:
                    before = datetime.now().replace(microsecond=0)
                    row = self.cur.execute(
                        "SELECT {fn NOW()}, {fn CURDATE()}, {fn CURTIME()}, {fn CURRENT_DATE()},"
                        " {fn CURRENT_TIME()}, {fn CURRENT_TIMESTAMP()}, {fn CURRENT_TIME(3)},"
                        " {fn CURRENT_TIMESTAMP(6)}").fetchone()
                    after = datetime.now()
                finally:
                    if old is None:
                        del os.environ["TZ"]
                    else:
                        os.environ["TZ"] = old
                    time.tzset()
                now = row[0]
                self.assertTrue(before <= now <= after, (before, now, after))
                self.assertEqual(now.microsecond, 0)
                self.assertEqual(list(row[1:]),
                                 [now.date(), now.time(), now.date(), now.time(), now, now.time(),
                                  now])

    def test_system_and_value_functions(self):
        cases = [
            ("{fn IFNULL(NULL, 5)}", 5),
            ("{fn IFNULL(3, 5)}", 3),
            ("{fn IFNULL('a', 'b')}", "a"),
            ("{fn IFNULL(CAST(NULL AS VARCHAR(10)), 'é')}", "é"),
            ("{fn ISNULL(NULL)}", 1),
            ("{fn ISNULL(0)}", 0),
            ("{fn ISNULL('')}", 0),
            ("{fn STR(12)}", "12"),
            ("{fn STR(12.5)}", "12.5"),
            ("{fn STR('héllo')}", "héllo"),
            ("{fn STR({d '2024-02-29'})}", "2024-02-29"),
            ("{fn STR(NULL)}", None),
            ("{fn CONVERT('2024-02-29', SQL_DATE)}", date(2024, 2, 29)),
            ("{fn CONVERT(42, SQL_VARCHAR)}", "42"),
            ("{fn CONVERT('12', SQL_INTEGER)}", 12),
            ("CAST('7' AS INTEGER)", 7),
            ("{fn CDATE('2024-02-29 10:11:12')}", datetime(2024, 2, 29, 10, 11, 12)),
            ("{fn CDATE('2024-02-29')}", datetime(2024, 2, 29)),
            ("{fn CDATE({d '2024-02-29'})}", datetime(2024, 2, 29)),
            ("{fn CDATE(NULL)}", None),
            ("{fn FORMAT(NULL, 'Fixed')}", None),
        ]
        self.check_cases(cases)
        with self.connect("UID=Zoë;") as conn:
            self.assertEqual(conn.execute("SELECT {fn USER()}").fetchone()[0], "Zoë")
            self.assertIsNone(conn.execute("SELECT {fn DATABASE()}").fetchone()[0])
        with self.connect(attrs_before={SQL_ATTR_CURRENT_CATALOG: b"Books"}) as conn:
            self.assertEqual(conn.execute("SELECT {fn DATABASE()}").fetchone()[0], "Books")

    def test_null_arguments_give_null(self):
        calls = [
            "ASCII(NULL)", "BIT_LENGTH(NULL)", "CHAR(NULL)", "CHAR_LENGTH(NULL)",
            "CONCAT(NULL, 'a')", "CONCAT('a', NULL)", "DIFFERENCE(NULL, 'a')",
            "INSERT('abc', NULL, 1, 'x')", "INSERT(NULL, 1, 1, 'x')", "LCASE(NULL)",
            "LEFT('abc', NULL)", "LENGTH(NULL)", "LOCATE(NULL, 'abc')", "LOCATE('a', NULL, 1)",
            "LTRIM(NULL)", "OCTET_LENGTH(NULL)", "REPEAT(NULL, 2)", "REPEAT('a', NULL)",
            "REPLACE('abc', NULL, 'x')", "RIGHT(NULL, 1)", "RTRIM(NULL)", "SOUNDEX(NULL)",
            "SPACE(NULL)", "SUBSTRING(NULL, 1, 1)", "SUBSTRING('abc', 1, NULL)", "UCASE(NULL)",
            "ABS(NULL)", "ACOS(NULL)", "ATAN2(NULL, 1)", "CEILING(NULL)", "COT(NULL)",
            "FLOOR(NULL)", "LOG(NULL)", "MOD(NULL, 2)", "MOD(5, NULL)", "POWER(2, NULL)",
            "ROUND(NULL, 1)", "ROUND(1.5, NULL)", "SIGN(NULL)", "SQRT(NULL)",
            "TRUNCATE(NULL, 1)", "VAL(NULL)", "INT(NULL)", "CCUR(NULL)", "DEGREES(NULL)",
            "DAYNAME(NULL)", "DAYOFMONTH(NULL)", "DAYOFWEEK(NULL)", "DAYOFYEAR(NULL)",
            "HOUR(NULL)", "MINUTE(NULL)", "MONTH(NULL)", "MONTHNAME(NULL)", "QUARTER(NULL)",
            "SECOND(NULL)", "WEEK(NULL)", "YEAR(NULL)", "EXTRACT(YEAR FROM NULL)",
            "DATEPART('d', NULL)", "DATEDIFF('d', NULL, {d '2024-01-01'})",
            "TIMESTAMPADD(SQL_TSI_DAY, NULL, {d '2024-01-01'})",
            "TIMESTAMPADD(SQL_TSI_DAY, 1, NULL)",
            "TIMESTAMPDIFF(SQL_TSI_DAY, {d '2024-01-01'}, NULL)",
        ]
        self.check_cases([("{fn %s}" % c, None) for c in calls] +
                         [("TRIM(NULL)", None), ("UPPER(NULL)", None),
                          ("POSITION(NULL IN 'abc')", None), ("SUBSTRING(NULL FROM 1)", None)])

    def test_errors(self):
        self.check_errors([
            ("{fn ACOS(1.5)}", "HY000", "DOMAIN error"),
            ("{fn ASIN(-1.0001)}", "HY000", "DOMAIN error"),
            ("{fn LOG(0)}", "HY000", "DOMAIN error"),
            ("{fn LOG10(-1)}", "HY000", "DOMAIN error"),
            ("{fn SQRT(-4)}", "HY000", "DOMAIN error"),
            ("{fn COT(0)}", "HY000", "DOMAIN error"),
            ("{fn MOD(1, 0)}", "22012", "Division by zero"),
            ("{fn CEILING(1e10)}", "22003", "Numeric value out of range"),
            ("{fn INT(-3e9)}", "22003", "Numeric value out of range"),
            ("{fn DATEPART('x', {d '2024-01-01'})}", "HY000",
             "DatePart unknown interval argument"),
            ("{fn DATEPART(yyyy, {d '2024-01-01'})}", "HY000",
             "DatePart unknown interval argument"),
            ("{fn DATEDIFF('y', {d '2024-01-01'}, {d '2024-01-02'})}", "HY000",
             "DateDiff day of year not supported"),
            ("{fn DATEDIFF('w', {d '2024-01-01'}, {d '2024-01-02'})}", "HY000",
             "DateDiff weekday not supported"),
            ("{fn DATEDIFF('dd', {d '2024-01-01'}, {d '2024-01-02'})}", "HY000",
             "DateDiff unknown interval argument"),
            ("{fn EXTRACT(DAY FROM INTERVAL '1-02' YEAR TO MONTH)}", "HY000",
             "Cannot extract DAY from INTERVAL YEAR/MONTH"),
            ("{fn EXTRACT(SECOND FROM INTERVAL '3' MONTH)}", "HY000",
             "Cannot extract SECOND from INTERVAL YEAR/MONTH"),
            ("{fn EXTRACT(YEAR FROM INTERVAL '3' DAY)}", "HY000",
             "Cannot extract YEAR/MONTH from INTERVAL DAY"),
            ("{fn EXTRACT(WEEK FROM {d '2024-01-01'})}", "HY000", "Cannot extract WEEK"),
            ("{fn TIMESTAMPADD(SQL_TSI_YEAR, 9000, {d '2024-01-01'})}", "22008",
             "Datetime field overflow"),
            ("{fn TIMESTAMPDIFF(SQL_TSI_FRAC_SECOND, {d '2024-01-01'}, {d '2024-01-02'})}",
             "22003", "Numeric value out of range"),
            ("{fn CDATE('not a date')}", "22007", "Invalid timestamp value"),
            ("{fn SPACE(2000000000)}", "HY001", "Memory allocation error"),
            ("{fn FORMAT(1, 'Fixed')}", "HY000", "FORMAT Fixed not supported"),
            ("{fn FORMAT(2.5, 'Currency')}", "HY000", "FORMAT Currency not supported"),
            ("{fn FORMAT(2.5, 'General Number')}", "HY000", "FORMAT Genarl Number not supported"),
            ("{fn FORMAT(2.5, 'zz')}", "HY000", "FORMAT unknown argument for numeric source"),
            ("{fn FORMAT({d '2024-01-01'}, 'Short Date')}", "HY000",
             "FORMAT Short Date not supported"),
            ("{fn FORMAT({d '2024-01-01'}, 'm')}", "HY000", "FORMAT M, m not supported"),
            ("{fn FORMAT({d '2024-01-01'}, 'zz')}", "HY000",
             "FORMAT unknown argument for datetime source"),
            ("{fn FORMAT('abc', 'Fixed')}", "HY000", "FORMAT invalid source type"),
            # Checked before anything runs: argument types and counts, names.
            ("{fn UCASE(1)}", "HY000", "argument 1 to UCASE() invalid type"),
            ("{fn MONTH('2024-01-01')}", "HY000", "argument 1 to MONTH() invalid type"),
            ("{fn MOD(5, {d '2024-01-01'})}", "HY000", "argument 2 to MOD() invalid type"),
            ("{fn TIMESTAMPADD(SQL_TSI_DAYS, 1, {d '2024-01-01'})}", "HY000",
             "First argument to TIMESTAPADD must be a interval specifier not 'SQL_TSI_DAYS'"),
            ("{fn TIMESTAMPADD('SQL_TSI_DAY', 1, {d '2024-01-01'})}", "HY000",
             "First argument to TIMESTAPADD must be a interval specifier"),
            ("{fn LEFT('abc')}", "42000", "incorrect number of arguments to LEFT()"),
            ("{fn SUBSTRING('abc', 2)}", "42000", "incorrect number of arguments to SUBSTRING()"),
            ("{fn PI(1)}", "42000", "incorrect number of arguments to PI()"),
            ("{fn NOSUCH(1)}", "42000", "unknown function name NOSUCH"),
        ])

    # Functions over table rows, compared with the sandbox's own records.

    def test_functions_of_row_values(self):
        raw = {c["ContactID"]: c for c in
               raw_records(self.sb, "Contacts?includeArchived=true", "Contact")}
        rows = self.cur.execute(
            "SELECT ContactID, {fn UCASE(Name)}, {fn CHAR_LENGTH(Name)}, {fn LEFT(Name, 3)},"
            " {fn IFNULL(FirstName, '-')}, {fn ISNULL(FirstName)}, {fn LOCATE('e', Name)},"
            " {fn CONCAT(Name, '!')} FROM Contacts").fetchall()
        self.assertGreater(len(rows), 10)
        self.assertTrue(any(not r[1].isascii() for r in rows), "some names are not ASCII")
        for r in rows:
            c = raw[r[0]]
            name, first = c["Name"], c.get("FirstName")
            self.assertEqual(list(r[1:]), [
                ascii_upper(name), len(name), name[:3], first if first is not None else "-",
                1 if first is None else 0, name.find("e") + 1, name.rstrip(" ") + "!",
            ])
        # A condition on a function's result.
        prefix = rows[0][3][:2]
        got = self.cur.execute("SELECT ContactID FROM Contacts WHERE {fn LEFT(Name, 2)} = %s"
                               % sql_text(prefix)).fetchall()
        expected = sorted(r[0] for r in rows if raw[r[0]]["Name"][:2] == prefix)
        self.assertEqual(sorted(g[0] for g in got), expected)

    def test_date_functions_of_row_values(self):
        raw = {i["InvoiceID"]: i for i in raw_records(self.sb, "Invoices", "Invoice")}
        rows = self.cur.execute(
            'SELECT InvoiceID, {fn YEAR("Date")}, {fn MONTHNAME("Date")}, {fn DAYOFWEEK("Date")},'
            ' {fn TIMESTAMPDIFF(SQL_TSI_DAY, "Date", DateDue)},'
            ' {fn TIMESTAMPADD(SQL_TSI_MONTH, 1, "Date")} FROM Invoices'
            ' WHERE {fn QUARTER("Date")} IN (1, 4)').fetchall()
        def day(text):  # noqa: E306
            return date.fromisoformat(text[:10]) if text else None
        expected_ids = sorted(k for k, i in raw.items()
                              if i.get("Date") and (day(i["Date"]).month - 1) // 3 + 1 in (1, 4))
        self.assertGreater(len(expected_ids), 0)
        self.assertEqual(sorted(r[0] for r in rows), expected_ids)
        for r in rows:
            d, due = day(raw[r[0]]["Date"]), day(raw[r[0]].get("DueDate"))
            self.assertEqual(list(r[1:]), [
                d.year, calendar.month_name[d.month], dayofweek(d),
                (due - d).days if due else None, add_months(d, 1),
            ])

    def test_functions_with_aggregates(self):
        invoices = raw_records(self.sb, "Invoices", "Invoice")
        totals = [Decimal(i["Total"]) for i in invoices]
        row = self.cur.execute(
            "SELECT MAX({fn CHAR_LENGTH(InvoiceNumber)}), SUM({fn ABS(Total)}),"
            " {fn ROUND(AVG(Total), 2)}, {fn IFNULL(MAX(Url), MIN(InvoiceNumber))}"
            " FROM Invoices").fetchone()
        numbers = [i["InvoiceNumber"] for i in invoices if i.get("InvoiceNumber") is not None]
        self.assertEqual(row[0], max(len(n) for n in numbers))
        self.assertEqual(Decimal(row[1]), sum(abs(t) for t in totals))
        avg = float(sum(totals) / len(totals))
        self.assertTrue(math.isclose(row[2], math.floor(avg * 100 + 0.5) / 100, rel_tol=1e-12))
        urls = [i["Url"] for i in invoices if i.get("Url")]
        self.assertEqual(row[3], max(urls) if urls else min(numbers))

    # SQLGetInfo's bitmasks against the functions themselves.

    # Bit -> (a call that uses the function, its expected value), per info type.
    STRING_BITS = {
        0x000001: ("{fn CONCAT('a', 'b')}", "ab"),
        0x000002: ("{fn INSERT('abc', 2, 1, 'X')}", "aXc"),
        0x000004: ("{fn LEFT('abc', 2)}", "ab"),
        0x000008: ("{fn LTRIM('  a')}", "a"),
        0x000010: ("{fn LENGTH('abc  ')}", 3),
        0x000020: ("{fn LOCATE('c', 'abc')}", 3),
        0x000040: ("{fn LCASE('AbC')}", "abc"),
        0x000080: ("{fn REPEAT('ab', 2)}", "abab"),
        0x000100: ("{fn REPLACE('abc', 'b', 'X')}", "aXc"),
        0x000200: ("{fn RIGHT('abc', 2)}", "bc"),
        0x000400: ("{fn RTRIM('a  ')}", "a"),
        0x000800: ("{fn SUBSTRING('abcd', 2, 2)}", "bc"),
        0x001000: ("{fn UCASE('aBc')}", "ABC"),
        0x002000: ("{fn ASCII('a')}", 97),
        0x004000: ("{fn CHAR(97)}", "a"),
        0x008000: ("{fn DIFFERENCE('Robert', 'Rupert')}", 0),
        0x010000: ("{fn LOCATE('b', 'abcb', 3)}", 4),
        0x020000: ("{fn SOUNDEX('Robert')}", "R163"),
        0x040000: ("{fn SPACE(2)}", "  "),
        0x080000: ("{fn BIT_LENGTH('ab')}", 16),
        0x100000: ("{fn CHAR_LENGTH('ab')}", 2),
        0x200000: ("{fn CHARACTER_LENGTH('ab')}", 2),
        0x400000: ("{fn OCTET_LENGTH('é')}", 2),
        0x800000: ("{fn POSITION('b' IN 'abc')}", 2),
    }
    NUMERIC_BITS = {
        0x000001: ("{fn ABS(-2.5)}", 2.5),
        0x000002: ("{fn ACOS(1.0)}", 0.0),
        0x000004: ("{fn ASIN(0.0)}", 0.0),
        0x000008: ("{fn ATAN(1.0)}", math.atan(1.0)),
        0x000010: ("{fn ATAN2(1.0, 1.0)}", math.atan2(1.0, 1.0)),
        0x000020: ("{fn CEILING(1.5)}", 2),
        0x000040: ("{fn COS(0.0)}", 1.0),
        0x000080: ("{fn COT(1.0)}", 1 / math.tan(1.0)),
        0x000100: ("{fn EXP(1.0)}", math.e),
        0x000200: ("{fn FLOOR(1.5)}", 1),
        0x000400: ("{fn LOG(1.0)}", 0.0),
        0x000800: ("{fn MOD(7, 4)}", 3),
        0x001000: ("{fn SIGN(-2.0)}", -1),
        0x002000: ("{fn SIN(0.0)}", 0.0),
        0x004000: ("{fn SQRT(16.0)}", 4.0),
        0x008000: ("{fn TAN(0.0)}", 0.0),
        0x010000: ("{fn PI()}", math.pi),
        0x020000: ("{fn RAND(1)}", None),  # checked against the C library below
        0x040000: ("{fn DEGREES(0.0)}", 0.0),
        0x080000: ("{fn LOG10(100.0)}", 2.0),
        0x100000: ("{fn POWER(3.0, 2)}", 9.0),
        0x200000: ("{fn RADIANS(0.0)}", 0.0),
        0x400000: ("{fn ROUND(2.5, 0)}", 3.0),
        0x800000: ("{fn TRUNCATE(2.5, 0)}", 2.0),
    }
    TIMEDATE_BITS = {
        0x000001: ("{fn NOW()}", datetime),
        0x000002: ("{fn CURDATE()}", date),
        0x000004: ("{fn DAYOFMONTH({d '2024-02-29'})}", 29),
        0x000008: ("{fn DAYOFWEEK({d '2024-02-29'})}", dayofweek(date(2024, 2, 29))),
        0x000010: ("{fn DAYOFYEAR({d '2024-12-31'})}", 366),
        0x000020: ("{fn MONTH({d '2024-02-29'})}", 2),
        0x000040: ("{fn QUARTER({d '2024-12-01'})}", 4),
        0x000080: ("{fn WEEK({d '2024-12-31'})}", week(date(2024, 12, 31))),
        0x000100: ("{fn YEAR({d '2024-02-29'})}", 2024),
        0x000200: ("{fn CURTIME()}", dtime),
        0x000400: ("{fn HOUR({t '13:14:15'})}", 13),
        0x000800: ("{fn MINUTE({t '13:14:15'})}", 14),
        0x001000: ("{fn SECOND({t '13:14:15'})}", 15),
        0x002000: ("{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {d '2024-02-28'})}", date(2024, 2, 29)),
        0x004000: ("{fn TIMESTAMPDIFF(SQL_TSI_DAY, {d '2024-02-28'}, {d '2024-03-01'})}", 2),
        0x008000: ("{fn DAYNAME({d '2024-01-07'})}", "Sunday"),
        0x010000: ("{fn MONTHNAME({d '2024-02-29'})}", "February"),
        0x020000: ("{fn CURRENT_DATE()}", date),
        0x040000: ("{fn CURRENT_TIME()}", dtime),
        0x080000: ("{fn CURRENT_TIMESTAMP()}", datetime),
        0x100000: ("{fn EXTRACT(MONTH FROM {d '2024-02-29'})}", 2),
    }
    SYSTEM_BITS = {
        0x1: ("{fn USER()}", "Zoë"),
        0x2: ("{fn DATABASE()}", "Books"),
        0x4: ("{fn IFNULL(NULL, 'x')}", "x"),
    }
    CONVERT_BITS = {
        0x1: ("{fn CONVERT('12', SQL_INTEGER)}", 12),
        0x2: ("CAST('12' AS INTEGER)", 12),
    }
    TSI_UNITS = {
        0x001: ("FRAC_SECOND", "SQL_TSI_FRAC_SECOND"), 0x002: ("SECOND", "SQL_TSI_SECOND"),
        0x004: ("MINUTE", "SQL_TSI_MINUTE"), 0x008: ("HOUR", "SQL_TSI_HOUR"),
        0x010: ("DAY", "SQL_TSI_DAY"), 0x020: ("WEEK", "SQL_TSI_WEEK"),
        0x040: ("MONTH", "SQL_TSI_MONTH"), 0x080: ("QUARTER", "SQL_TSI_QUARTER"),
        0x100: ("YEAR", "SQL_TSI_YEAR"),
    }

    def check_bits(self, cur, info, table):
        mask = cur.connection.getinfo(info)
        self.assertNotEqual(mask, 0)
        bit = 1
        while bit <= mask:
            if mask & bit:
                with self.subTest(info=info, bit=hex(bit)):
                    self.assertIn(bit, table, "a set bit names no function this test knows")
                    expr, expected = table[bit]
                    got = cur.execute("SELECT " + expr).fetchone()[0]
                    if isinstance(expected, type):
                        self.assertIsInstance(got, expected)
                    elif isinstance(expected, float):
                        self.assertTrue(math.isclose(got, expected, abs_tol=1e-12))
                    elif expected is not None:
                        self.assertEqual(got, expected)
            bit <<= 1

    def test_info_bitmasks_name_working_functions(self):
        with self.connect("UID=Zoë;", attrs_before={SQL_ATTR_CURRENT_CATALOG: b"Books"}) as conn:
            cur = conn.cursor()
            self.check_bits(cur, pyodbc.SQL_STRING_FUNCTIONS, self.STRING_BITS)
            self.check_bits(cur, pyodbc.SQL_NUMERIC_FUNCTIONS, self.NUMERIC_BITS)
            self.check_bits(cur, pyodbc.SQL_TIMEDATE_FUNCTIONS, self.TIMEDATE_BITS)
            self.check_bits(cur, pyodbc.SQL_SYSTEM_FUNCTIONS, self.SYSTEM_BITS)
            self.check_bits(cur, pyodbc.SQL_CONVERT_FUNCTIONS, self.CONVERT_BITS)
            # Every interval unit offered works in both functions.
            start, end = datetime(2024, 1, 31, 10), datetime(2025, 3, 1, 10)
            secs = int((end - start).total_seconds())
            # (amount added, result; expected difference from start to end). 2024-01-31 10:00
            # to 2025-03-01 10:00 is 395 days and 13 whole months (by hand).
            units = {
                "FRAC_SECOND": (1000, start + timedelta(microseconds=1), None),
                "SECOND": (1000, start + timedelta(seconds=1000), secs),
                "MINUTE": (1000, start + timedelta(minutes=1000), secs // 60),
                "HOUR": (1000, start + timedelta(hours=1000), secs // 3600),
                "DAY": (1000, start + timedelta(days=1000), 395),
                "WEEK": (100, start + timedelta(weeks=100), 56),
                "MONTH": (1, datetime(2024, 2, 29, 10), 13),
                "QUARTER": (1, datetime(2024, 4, 30, 10), 4),
                "YEAR": (5, datetime(2029, 1, 31, 10), 1),
            }
            add, diff = {}, {}
            for bit, (unit, name) in self.TSI_UNITS.items():
                n, added, difference_ = units[unit]
                add[bit] = ("{fn TIMESTAMPADD(%s, %d, %s)}" % (name, n, ts_literal(start)), added)
                if unit == "FRAC_SECOND":  # nanoseconds; 1.5 ms fits the integer result
                    diff[bit] = ("{fn TIMESTAMPDIFF(%s, %s, %s)}"
                                 % (name, ts_literal(start),
                                    ts_literal(start + timedelta(microseconds=1500))), 1500000)
                else:
                    diff[bit] = ("{fn TIMESTAMPDIFF(%s, %s, %s)}"
                                 % (name, ts_literal(start), ts_literal(end)), difference_)
            self.check_bits(cur, pyodbc.SQL_TIMEDATE_ADD_INTERVALS, add)
            self.check_bits(cur, pyodbc.SQL_TIMEDATE_DIFF_INTERVALS, diff)
            # The SQL-92 forms the driver reports.
            self.check_bits(cur, pyodbc.SQL_SQL92_STRING_FUNCTIONS, {
                0x01: ("CONVERT('5', SQL_INTEGER)", 5),
                0x02: ("LOWER('AB')", "ab"),
                0x04: ("UPPER('ab')", "AB"),
                0x08: ("SUBSTRING('abc' FROM 2 FOR 1)", "b"),
                0x20: ("TRIM(BOTH 'x' FROM 'xax')", "a"),
                0x40: ("TRIM(LEADING 'x' FROM 'xax')", "ax"),
                0x80: ("TRIM(TRAILING 'x' FROM 'xax')", "xa"),
            })
            self.check_bits(cur, pyodbc.SQL_SQL92_NUMERIC_VALUE_FUNCTIONS, {
                0x01: ("BIT_LENGTH('ab')", 16),
                0x02: ("CHAR_LENGTH('héllo')", 5),
                0x04: ("CHARACTER_LENGTH('héllo')", 5),
                0x08: ("EXTRACT(YEAR FROM {d '2024-02-29'})", 2024),
                0x10: ("OCTET_LENGTH('héllo')", 6),
                0x20: ("POSITION('l' IN 'héllo')", 3),
            })
            self.check_bits(cur, pyodbc.SQL_SQL92_DATETIME_FUNCTIONS, {
                0x1: ("CURRENT_DATE", date),
                0x2: ("CURRENT_TIME", dtime),
                0x4: ("CURRENT_TIMESTAMP", datetime),
            })
            # RAND with a seed follows the C library's generator.
            libc = ctypes.CDLL(None)
            libc.srand(1)
            expected = float(libc.rand())
            self.assertEqual(cur.execute("SELECT {fn RAND(1)}").fetchone()[0], expected)


if __name__ == "__main__":
    unittest.main()
