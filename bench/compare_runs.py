#!/usr/bin/env python3
"""compare_runs: runs two binaries on the same random inputs and checks that
they give byte for byte the same standard output, standard error, status
and files: every file and folder left in the case's folder, sub-folders
included, with its mode. Plain Python 3, standard library only.

    bench/compare_runs.py [--new-threads=N] OLD_KORVEL NEW_KORVEL [CASES] [SEED]
    bench/compare_runs.py --keys OLD_KORVEL_KEYS NEW_KORVEL_KEYS [CASES] [SEED]

CASES defaults to 2000 and SEED to 1; a seed makes the same cases on every
run. The cases run side by side, one per core. Each case that differs is
printed, with what differs, and its folder kept; after six no more cases
are started. The summary gives the old binary's statuses, how many cases
wrote a file (and how many of those ended with status 0), and the statuses
of the cases that used each option. The status is 0 when no case differs.
With --new-threads=N the new korvel runs each command line of two
arguments or more with --threads=N first, which must change nothing it
prints or writes: N of 1 or more puts even small runs through the helper
threads.

korvel (the first form). Each case has a random data file (references with
names of mixed case and length, comments of the I and P rules, other
REPLACE MARKs, now and then literal runs of 1 KB to 20 KB), a random array file (every value form: signs, integers,
points at either end, exponents, leading zeros, long digit strings, values
tiny, huge and too large, comments between groups and rows, bad values now
and then; with --text, double-quoted texts with escapes, blanks, tabs, #
and bytes from 0x80), and a command line of letter options and long
options mixed, now and then in another order or with a long option's value
as the next argument: the data file by /D or --data (other extensions and a
sub-folder), the array file by /A or --array, the count by /C, --count=N or
--count=all, the naming by /O, by none or by an --output template (%d,
%0Nd, %%, folders made first or missing, names that would replace an
input), --frames lists (N, A-B, A-B:STEP, commas, out of range or
malformed), --text, --manifest (in a sub-folder, in a missing folder, over
an input or a scene file, a stale one there first), the comment rule by
/I, /P or --comments (any case, or a kind that is none), the mark by /R or
--mark, the decimals by /F or --decimals, /NA or /NN, an old script by /S
or --script, and now and then an unknown, misplaced or valueless argument;
every option also gets invalid values now and then.

korvel-keys (--keys). Each case has a random key file: tracks ('frames N')
of numbers, vectors of 2 and 3, texts and number templates, every curve
word between keys (runs of smooth and natural too), every loop word after
'then', values of every number form, huge ones that leave the float
range; or a sweep of lists, ranges 'A to B step S' up and down and lines
zipped by '+'; comments on their own lines and after words, blank lines,
tabs, CR LF line ends, and now and then a malformed line or header. It
runs with random options before or after the key file: -o FILE, -o -,
--output=, --manifest=FILE, --rows, --help, --version, --, unknown ones,
a missing argument, two key files or none, a key file in a sub-folder,
without .key, missing, a folder, or read from standard input, and outputs
over the key file, in missing folders or over a stale array file.
"""
import collections
import concurrent.futures
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


# ---------------------------------------------------------------- korvel

def name(rng):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"
    length = rng.choice([1, 2, 3, 5, 8, 15, 16, 19, 20, 24])
    return rng.choice("abcxyzABC") + "".join(
        rng.choice(letters) for _ in range(length - 1))


def value(rng):
    form = rng.randrange(16)
    sign = rng.choice(["", "", "-", "+"])
    digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    if form == 0:
        return sign + digits(rng.randint(1, 8))
    if form == 1:
        return sign + digits(rng.randint(1, 7)) + "." + digits(rng.randint(1, 7))
    if form == 2:
        return sign + "." + digits(rng.randint(1, 9))
    if form == 3:
        return sign + digits(rng.randint(1, 4)) + "."
    if form == 4:
        e = rng.choice("eE") + rng.choice(["", "-", "+"])
        return sign + digits(rng.randint(1, 3)) + "." + digits(2) + e + str(
            rng.randint(0, 34))
    if form == 5:
        return sign + "0" * rng.randint(1, 6) + digits(rng.randint(1, 4))
    if form == 6:
        return sign + digits(rng.randint(8, 30)) + "." + digits(rng.randint(0, 30))
    if form == 7:
        return sign + "0." + "0" * rng.randint(3, 44) + digits(rng.randint(1, 5))
    if form == 8:
        return sign + "3.4028235e38"
    if form == 9:
        return sign + rng.choice(["0.0005", "0.0015", "2.0005", "0.5", "1.5",
                                  "0.0625", "0", "0.000", "1e-46", "1.4e-45"])
    if form == 10 and rng.random() < 0.02:
        return rng.choice(["4e38", "1e39", "x", "1.2.3", "--1", "e5", "."])
    if form == 11:
        return sign + digits(rng.randint(1, 2)) + "e"
    return sign + digits(rng.randint(1, 5)) + "." + digits(rng.randint(1, 4))


# Pieces of texts: each byte stands for itself but \" and \\; a tab and a
# backslash come out escaped in a manifest. Bytes are written as Latin-1,
# so "\xe9" is the one byte 0xE9.
TEXT_PIECES = (list("abcXYZ019_.") + [" ", "  ", "#", "/", ",", "%", "'",
               "\t", "\\\"", "\\\\", "\\n", "\xe9", "\x80", "\xff",
               "T_Stone", "-1.5", "<1, 2>", "image.png"])


def big_rows(rng, columns, count):
    """`count` rows of `columns` short values, one a line, and in half of
    the cases one fault or other form among them."""
    digits = "0123456789"
    rows = [" ".join(rng.choice(["", "", "-", "+"]) +
                     "".join(rng.choices(digits, k=rng.randint(1, 4))) + "." +
                     "".join(rng.choices(digits, k=rng.randint(1, 3)))
                     for _ in range(columns)) for _ in range(count)]
    if count > 0 and rng.random() < 0.5:
        at = rng.randrange(count)
        rows[at] = rng.choice([
            "x", "1e39", "1 #c# 2", "#c#", '"t"', "1e5", "12345678", "",
            "  " + rows[at], rows[at] + " 7", rows[at] + "\r",
            rows[at].rpartition(" ")[0]])
    return rows


def text_value(rng):
    body = "".join(rng.choice(TEXT_PIECES) for _ in range(rng.randint(0, 10)))
    if rng.random() < 0.01:
        return '"' + body  # not closed on its line
    return '"' + body + '"'


def frame_list(rng, count):
    """A --frames list for COUNT scenes, now and then out of range or not
    readable."""
    if rng.random() < 0.1:
        return rng.choice(["", "1-", "-3", "3-2", "1-4:0", "1,,2", ",1", "1,",
                           "a", "1 2", "1-3:", "2:3", "1-2-3", "+1", " 1",
                           "1-2:x", "99999999999999999999999", "1;2"])
    n = max(count, 1)
    items = []
    for _ in range(rng.randint(1, 4)):
        a = rng.randint(1, n)
        b = rng.randint(a, n)
        form = rng.random()
        if form < 0.4:
            items.append(str(a))
        elif form < 0.7:
            items.append("%d-%d" % (a, b))
        else:
            items.append("%d-%d:%d" % (a, b, rng.randint(1, 4)))
    if rng.random() < 0.08:
        items[rng.randrange(len(items))] = rng.choice(
            ["0", str(n + 1), str(n + rng.randint(2, 5)), "0-%d" % n,
             "1-%d" % (n + 1), "%d-%d:2" % (n, n + 3)])
    if rng.random() < 0.05:
        items.append(rng.choice(["0001", "1-1", "1-%d:100" % n]))
    return ",".join(items)


def long_option(rng, option, value):
    """--option=value, or now and then --option and the value as the next
    argument."""
    if rng.random() < 0.12:
        return ["--" + option, value]
    return ["--%s=%s" % (option, value)]


def mixed_case(rng, word):
    return "".join(c.upper() if rng.random() < 0.3 else c for c in word)


def make_case(rng):
    # Now and then a large case: headers longer than the reader looks up at
    # once, and scenes of enough references to be put together ahead; and
    # now and then one of enough scenes to be checked while the array file
    # is read.
    large = rng.random() < 0.1
    many = not large and rng.random() < 0.05
    # And now and then an array file of 600 KB or more, which is parsed
    # ahead on helper threads: rows beyond the scenes, one fault among them
    # in half of these cases.
    big = not large and not many and rng.random() < 0.03
    names = list(dict.fromkeys(
        name(rng) for _ in range(rng.randint(1, 60 if large else 12))))
    mark = rng.choice(["#"] * 6 + ["@", "$"])
    # Text with marks in comments or strings only now and then, so that
    # most runs get to their scene files.
    plain = ["x = ", " <", ", ", ">\n", " ", "\n", "text", "{ c }", "/* d */"]
    marked = ["{ c #a# }", "/* #b# */", "// #c#\n", "\"#s#\"", "# "]
    stray = rng.random() < 0.15
    # Now and then literal runs long enough to be written from the data
    # where they stand, and some just short of that.
    long_runs = rng.random() < 0.1
    def literal():
        if long_runs and rng.random() < 0.3:
            length = rng.choice([4095, 4096, 4097, rng.randint(1000, 20000)])
            return "".join(rng.choice("abc xyz\n") for _ in range(length))
        return rng.choice(plain + marked if stray else plain)
    pieces = []
    for _ in range(rng.randint(4000, 6000) if large else rng.randint(1, 40)):
        pieces.append(literal())
        pieces.append(mark + rng.choice(names) + mark)
    if long_runs:
        pieces.append(literal())
    data = "".join(pieces)
    scenes = rng.randint(1024, 1200) if many else rng.randint(1, 25)
    texts = rng.random() < 0.15
    groups = []
    left = names[:]
    rng.shuffle(left)
    while left:
        k = rng.randint(1, len(left))
        groups.append(left[:k])
        left = left[k:]
    lines = []
    if rng.random() < 0.3:
        lines.append("# a comment #")
    for group in groups:
        rows = scenes
        if rng.random() < 0.1:
            rows += rng.choice([2, -1 if scenes > 1 else 0])
        # A header name of 20 bytes or more matches nothing, or is too long.
        cased = [(n.upper() if rng.random() < 0.2 else n)[:19]
                 for n in group]
        lines.append("/".join(cased) + ", " + str(rows))
        for r in range(rows):
            if rng.random() < 0.05:
                lines.append("# row %d #" % r)
            lines.append(rng.choice([" ", "  ", "\t"]).join(
                text_value(rng) if texts and rng.random() < 0.4
                else value(rng) for _ in group))
        if big:
            lines += big_rows(rng, len(group), 100000 // (
                len(group) * len(groups)))
    array = "\n".join(lines) + rng.choice(["\n", "", "\n\n"])

    files = {}
    dirs = set()
    tags = set()
    # Each option is a list of one or two arguments, in the usual order;
    # now and then they are shuffled.
    opts = []

    # Inputs, and now and then names that a scene file would replace.
    clash = rng.random() < 0.04 and rng.choice(["data", "array", "script"])
    data_name, array_name = "d.dat", "a.arr"
    if clash == "data":
        data_name = "d1.dat"
        opts.append(["/Dd1"])
    elif rng.random() < 0.7:
        opts.append(["/Dd"])
    else:
        data_name = rng.choice(["d.dat", "scene.pov", "scene", "sub/scene.inc",
                                ".hidden", "a.b.pov"])
        opts.append(long_option(rng, "data", data_name))
        tags.add("--data")
    if clash == "array":
        array_name = "a1.arr"
        opts.append(["/Aa1"])
    elif rng.random() < 0.8:
        opts.append(["/Aa"])
    else:
        array_name = rng.choice(["a.arr", "values.txt", "sub/a.arr"])
        opts.append(long_option(rng, "array", array_name))
        tags.add("--array")

    form = rng.random()
    if form < 0.55:
        opts.append(["/C%d" % scenes])
    elif form < 0.72:
        opts.append(long_option(rng, "count", str(scenes)))
    elif form < 0.95 and big:
        opts.append(["/C%d" % scenes])  # not a scene file for every row
    elif form < 0.95:
        opts.append(long_option(rng, "count", "all"))
        tags.add("--count=all")
    else:
        opts.append(rng.choice([["/C0"], ["/C-2"], ["/C 3"], ["--count=x"],
                                ["--count=ALL"], ["--count="], ["--count=0"],
                                ["--count=99999999999"], ["--count=-4"],
                                ["--count=  %d" % scenes]]))

    script_name = None
    if clash == "script" or rng.random() < 0.2:
        script_name = rng.choice(["old.bat", "old.bat", "render.sh"])
        if clash == "script":
            script_name = "old1.bat"
        if script_name.endswith(".bat") and rng.random() < 0.6:
            opts.append(["/S" + script_name[:-4]])
        else:
            opts.append(long_option(rng, "script", script_name))
            tags.add("--script")
        if rng.random() < 0.97:
            files[script_name] = (b"" if rng.random() < 0.04
                                  else b"echo #\nrender #.dat\n")

    form = rng.random()
    first_scene = "s1.dat"
    if clash:
        template = {"data": "d%d.dat", "array": "a%d.arr",
                    "script": "old%d.bat"}[clash]
        opts.append(long_option(rng, "output", template))
        tags.add("--output")
    elif form < 0.45:
        opts.append(["/Os"])
    elif form < 0.55:
        pass  # the data file names the scenes
    elif form < 0.92:
        if rng.random() < 0.85:
            template = rng.choice([
                "s%d.dat", "s%03d.pov", "f%02d", "sub/f%d.inc",
                "sub/deep/x%05d.txt", "p%%%d.txt", "%d", "a.b%04d.tar.gz",
                "frame%09d", "%%%d%%", "sub/%02d", "s%01d.inc", ".%d",
                "nope/f%d.dat", ""])
        else:
            template = rng.choice([
                "s.dat", "s%d%d.dat", "s%x.dat", "s%010d", "s%", "%%d",
                "s%00d", "%9d", "s%-3d", "s%0d", "f%1d.x", "%s"])
        first_scene = re.sub(r"%(0([1-9]))?d", lambda m: "1".zfill(
            int(m.group(2) or 1)), template.replace("%%", "\0"), count=1
            ).replace("\0", "%")
        opts.append(long_option(rng, "output", template))
        tags.add("--output")
        if rng.random() < 0.08:
            opts.append(["/Os"])  # a later O takes the O naming again
    else:
        opts.append([rng.choice(["/Olandscape", "/Oabcdef12", "/O",
                                 "/Osub/s"])])

    form = rng.random()
    if form < 0.6:
        rule = rng.choice(["", "", "/IDKB", "/IVORT", "/IQRT", "/I{}", "/P",
                           "/I", "/I(**)"])
        if rule:
            opts.append([rule])
    elif form < 0.95:
        kind = rng.choice(["povray", "dkb", "qrt", "vort", "none"])
        opts.append(long_option(rng, "comments", mixed_case(rng, kind)))
        tags.add("--comments")
    else:
        opts.append(rng.choice([["--comments=pov"], ["--comments="],
                                ["--comments=c"], ["--comments=povray2"]]))
        tags.add("--comments")

    if rng.random() < 0.03:
        opts.append(rng.choice([["--mark="], ["--mark=@@"], ["--mark= "],
                                ["--mark=\t"], ["/R"], ["/R@$"]]))
        tags.add("--mark")
    elif mark != "#" or rng.random() < 0.1:
        if rng.random() < 0.5:
            opts.append(["/R" + mark])
        else:
            opts.append(long_option(rng, "mark", mark))
            tags.add("--mark")

    if rng.random() < 0.03:
        opts.append(rng.choice([["--decimals=10"], ["--decimals="],
                                ["--decimals=x"], ["--decimals=-1"],
                                ["--decimals=1.5"], ["/F12"], ["/F"]]))
        tags.add("--decimals")
    elif rng.random() < 0.8:
        if rng.random() < 0.5:
            opts.append(["/F%d" % rng.randint(0, 9)])
        else:
            opts.append(long_option(rng, "decimals", str(rng.randint(0, 9))))
            tags.add("--decimals")
    if rng.random() < 0.3:
        opts.append([rng.choice(["/NA", "/NN"])])

    if rng.random() < 0.2:
        opts.append(long_option(rng, "frames", frame_list(rng, scenes)))
        tags.add("--frames")
    if texts and rng.random() < 0.9 or not texts and rng.random() < 0.03:
        opts.append(["--text"])
        tags.add("--text")
    if rng.random() < 0.2:
        manifest = rng.choice(
            ["m.tsv"] * 6 + ["sub/m.tsv", "nope/m.tsv", "", data_name,
                             array_name, script_name or "old.bat", "old.new",
                             first_scene])
        if manifest == "m.tsv" and rng.random() < 0.3:
            files[manifest] = b"frame\tscene\nstale\n"
        opts.append(long_option(rng, "manifest", manifest))
        tags.add("--manifest")

    if big and rng.random() < 0.3:
        opts.append(long_option(rng, "threads", rng.choice("0124")))
        tags.add("--threads")
    if rng.random() < 0.05:
        opts.append([rng.choice(["--bogus", "--bogus=1", "--", "-x", "x",
                                 "--help", "--version", "--Text", "-"])])
    if rng.random() < 0.25:
        rng.shuffle(opts)
    if rng.random() < 0.02:
        opts.append([rng.choice(["--decimals", "--output", "--frames",
                                 "--manifest"])])  # a value is missing
    args = [arg for opt in opts for arg in opt]

    files[data_name] = data.encode("latin-1")
    files[array_name] = array.encode("latin-1")
    # The folders sub and sub/deep are made first where a name holds them;
    # nope never is.
    for path in list(files) + args:
        if "sub/" in path:
            dirs.add("sub")
        if "sub/deep/" in path:
            dirs.add("sub/deep")
    if not tags:
        tags.add("letters only")
    return {"files": files, "dirs": sorted(dirs), "args": args,
            "stdin": None, "tags": sorted(tags)}


# ----------------------------------------------------------- korvel-keys

CURVES = ["linear", "step", "ease-in", "ease-out", "ease", "spline", "smooth",
          "natural", "bounce", "back"]
LOOPS = ["hold", "repeat", "pingpong", "offset"]
KEY_WORDS = ["frames", "sweep", "then"] + LOOPS + CURVES


def key_name(rng, used, vector=False):
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"
    while True:
        length = rng.choice([1, 2, 3, 4, 6, 10, 17] + ([] if vector else [19]))
        word = rng.choice(letters) + "".join(
            rng.choice(letters) for _ in range(length - 1))
        if word.lower() not in used and word.lower() not in KEY_WORDS:
            used.append(word.lower())
            return word


def bad_name(rng, used):
    choice = rng.randrange(5)
    if choice == 0:
        return mixed_case(rng, rng.choice(KEY_WORDS))
    if choice == 1:
        return "n" * 20
    if choice == 2 and used:
        return mixed_case(rng, rng.choice(used)).swapcase()
    if choice == 3:
        return rng.choice(["a-b", "a.b", "x\xe9", "1:2", "\"q\"", "<1,2>"])
    return "v" * 18  # too long for a vector; fine for a number


def key_number(rng, bad=0.01):
    if rng.random() < bad:
        return rng.choice(["1.2.3", "x", "--1", "1e", "e5", ".", "+", "1e39",
                           "-4e38", "0x10", "1,5", "inf", "nan", "1e+", "e"])
    sign = rng.choice(["", "", "", "-", "+"])
    digits = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    form = rng.randrange(12)
    if form == 0:
        return sign + digits(rng.randint(1, 4))
    if form == 1:
        return sign + "." + digits(rng.randint(1, 5))
    if form == 2:
        return sign + digits(rng.randint(1, 3)) + "."
    if form == 3:
        return sign + digits(rng.randint(1, 2)) + "." + digits(
            rng.randint(1, 3)) + rng.choice("eE") + rng.choice(
            ["", "-", "+"]) + str(rng.randint(0, 12))
    if form == 4:
        return sign + "0" * rng.randint(1, 3) + digits(rng.randint(1, 3))
    if form == 5:
        return "0"
    if form == 6 and rng.random() < 0.1:
        return sign + rng.choice(["3.4e38", "3.4028235e38", "1e38", "2e38"])
    if form == 7 and rng.random() < 0.3:
        return sign + rng.choice(["1e-50", "1.4e-45", "1e-40", "123456789.5",
                                  "0.1", "16777217"])
    return sign + digits(rng.randint(1, 3)) + "." + digits(rng.randint(1, 4))


def key_vector(rng, size, bad=0.01):
    if rng.random() < bad:
        return rng.choice(["<1>", "<1, 2, 3, 4>", "<1, 2", "<1, 2>x", "<a, 2>",
                           "<>", "<1 2>", "<1,,2>", "<<1, 2>>", "<1, 2>>"])
    inner = rng.choice([", ", ",", " , ", ",\t"]).join(
        key_number(rng, bad / 3) for _ in range(size))
    if rng.random() < 0.2:
        inner = " " + inner + " "
    return "<" + inner + ">"


def key_text(rng, bad=0.01):
    if rng.random() < bad:
        return rng.choice(['"abc', '"a"b', '"\\"', '"a""b"', '"x\\'])
    return '"' + "".join(rng.choice(TEXT_PIECES)
                         for _ in range(rng.randint(0, 8))) + '"'


def key_value(rng, kind, bad=0.01):
    if kind == "number":
        return key_number(rng, bad)
    if kind == "text":
        return key_text(rng, bad)
    return key_vector(rng, int(kind[-1]), bad)


def join_words(rng, words):
    return "".join(w + rng.choice([" "] * 6 + ["  ", "\t", " \t "])
                   for w in words[:-1]) + words[-1]


def track_line(rng, used, frames, bad):
    """One track over FRAMES frames; BAD: with a fault in it."""
    kind = rng.choice(["number"] * 5 + ["vector2", "vector3", "text",
                                        "template"])
    name_ = key_name(rng, used, vector=kind.startswith("vector"))
    if bad and rng.random() < 0.15:
        name_ = bad_name(rng, used)
    if kind == "template":
        template = rng.choice(["%d", "%04d", "img%02d.png", "map%03d.tga",
                               "p%%%d", "%01d", "f%09d.x", "%%%d%%"])
        if rng.random() < 0.4:
            template = '"' + rng.choice(["", "a ", "# "]) + template + '"'
        if bad:
            template = rng.choice(["%x", "nofield", "%d%d", "%010d", "%",
                                   "%0d", "", "%5d", '"%d', "%d %d", "%1d"])
        return join_words(rng, [name_, "number"] + ([template] if template
                                                    else []))
    count = rng.randint(1, min(frames, 6))
    if frames > 20 and rng.random() < 0.5:
        keys = sorted(rng.sample(range(1, min(frames, 40) + 1),
                                 min(count, frames, 40)))
    else:
        keys = sorted(rng.sample(range(1, frames + 1), count))
    one_curve = rng.random() < 0.3 and rng.choice(CURVES)
    words = [name_]
    for i, frame in enumerate(keys):
        if i > 0 and rng.random() < 0.6:
            if kind == "text":
                words.append("step")
            else:
                words.append(one_curve or rng.choice(CURVES))
        words.append("%d:%s" % (frame, key_value(rng, kind, 0.002)))
    if rng.random() < 0.45:
        loops = LOOPS[:3] if kind == "text" else LOOPS
        words += ["then", rng.choice(loops)]
    if bad:
        fault = rng.randrange(19)
        keyed = [i for i, w in enumerate(words) if ":" in w and i > 0]
        last = keyed[-1]
        frame_of = lambda i: words[i].split(":", 1)[0]
        value_of = lambda i: words[i].split(":", 1)[1]
        if fault == 0 and len(keyed) > 1:
            a, b = keyed[0], keyed[1]
            words[a], words[b] = ("%s:%s" % (frame_of(b), value_of(a)),
                                  "%s:%s" % (frame_of(a), value_of(b)))
        elif fault == 1:
            words[last] = "%d:%s" % (frames + 1, value_of(last))
        elif fault == 2:
            words[keyed[0]] = "0:" + value_of(keyed[0])
        elif fault == 3:
            words[last] = rng.choice(["1.5", "x", "-1", "", "2147483648"]) + \
                ":" + value_of(last)
        elif fault == 4:
            words[last] = frame_of(last)
        elif fault == 5:
            words.insert(1, rng.choice(CURVES))
        elif fault == 6:
            words.append(rng.choice(CURVES))
        elif fault == 7:
            words.append("then")
        elif fault == 8:
            words += ["then", rng.choice(["bogus", "linear", "Repeat", "1:2"])]
        elif fault == 9:
            words += ["then", rng.choice(LOOPS), rng.choice(["extra", "5:1"])]
        elif fault == 10:
            other = rng.choice(["number", "vector2", "vector3", "text"])
            words[last] = "%s:%s" % (frame_of(last), key_value(rng, other, 0))
        elif fault == 11:
            if kind == "text" and len(keyed) > 1:
                words.insert(keyed[1], rng.choice(CURVES[1:]))
            else:
                words[last] = "%s:%s" % (frame_of(last),
                                          key_value(rng, kind, 1))
        elif fault == 12:
            words += ["then", "offset"]
        elif fault == 13:
            words = words[:1]
        elif fault == 14:
            words.insert(0, "+")
        elif fault == 15:
            # Values that leave the float range along a curve or a loop.
            words = [name_, "1:0", "2:3e38", "spline", "3:-3e38",
                     "4:3.4e38"] if frames >= 4 else [
                name_, "1:1e38", "then", "offset"]
            if frames >= 4 and rng.random() < 0.5:
                words = [name_, "1:0", "2:3e38", "then", "offset"]
        elif fault == 16:
            words[last] = frame_of(last) + ":" + "1" * rng.choice([4090, 5000])
        elif fault == 17:
            words[last] = frame_of(last) + ": " + value_of(last)
        else:
            words[last] = words[last].replace(":", "::", 1)
    return join_words(rng, words)


def sweep_values(rng, count, kind, bad=False):
    """A sweep variable's COUNT values: a list, or a range of numbers."""
    if kind == "range":
        first = rng.choice([0, 1, -2, 0.5, 10, -1.25, 100])
        step = rng.choice([1, 0.5, 0.25, 0.1, 2, -1, -0.5, 0.3, 1e-3, 7])
        last = first + (count - 1) * step
        if rng.random() < 0.3:
            last += step * rng.choice([0.5, 0.9, 1e-12, -1e-12])
        words = [repr(first) if rng.random() < 0.5 else "%g" % first, "to",
                 "%.10g" % last, "step", "%g" % step]
        if bad:
            fault = rng.randrange(9)
            if fault == 0:
                words = words[:3]
            elif fault == 1:
                words = words[:2]
            elif fault == 2:
                words = words[:4]
            elif fault == 3:
                words.append(rng.choice(["x", "1", "# c"]) if
                             rng.random() < 0.7 else "step")
            elif fault == 4:
                words[4] = rng.choice(["0", "-0", "0.0"])
            elif fault == 5:
                words[4] = "%g" % -step  # runs away from the last value
            elif fault == 6:
                words[0] = "<1, 2>"
            elif fault == 7:
                words[2] = rng.choice(["<1, 2>", "x", '"a"'])
            else:
                words[4] = rng.choice(["x", "<1, 2>", "1e39"])
        return words
    values = [key_value(rng, kind, 0.002) for _ in range(count)]
    if bad:
        other = rng.choice(["number", "vector2", "vector3", "text"])
        values[rng.randrange(count)] = key_value(rng, other, 0.5)
    return values


def sweep_lines(rng, used, bad):
    lines = []
    if bad and rng.random() < 0.1:
        lines.append(join_words(rng, ["+", key_name(rng, used), "1", "2"]))
    if bad and rng.random() < 0.05:
        # More than 2147483647 rows, found at the name that makes them.
        for _ in range(3):
            lines.append(join_words(rng, [key_name(rng, used), "0", "to",
                                          "2000", "step", "1"]))
        return lines
    faulty = rng.randrange(4) if bad else -1
    for dim in range(rng.randint(1, 4)):
        count = rng.choice([1, 2, 2, 3, 3, 4, 5, 6])
        zipped = rng.choice([0, 0, 0, 1, 2])
        for z in range(zipped + 1):
            kind = rng.choice(["number"] * 3 + ["range"] * 2 +
                              ["vector2", "vector3", "text"])
            # how: 0 a zipped line of another count, 1 a bad name, 2 to 4
            # bad values, 5 a line without values.
            how = rng.randrange(6) if dim == faulty and z == zipped else -1
            if how == 0 and not z:
                how = 5
            size = count
            if how == 0:
                size = count + (rng.choice([-1, 1]) if count > 1 else 1)
            name_ = key_name(rng, used, vector=kind.startswith("vector"))
            if how == 1:
                name_ = bad_name(rng, used)
            words = [name_] + sweep_values(rng, size, kind, 2 <= how <= 4)
            if how == 5:
                words = rng.choice([words[:1], [name_, "1:0", "5:1"],
                                    [name_, "step"], [name_, "to", "1"]])
            if z:
                words.insert(0, "+")
                if how == 5 and rng.random() < 0.3:
                    words = ["+"]
            lines.append(join_words(rng, words))
    return lines


def make_key_case(rng):
    used = []
    bad_line = rng.random() < 0.18
    tracks = rng.random() < 0.6
    rows_option = rng.random() < 0.12
    lines = []
    if tracks:
        frames = rng.choice([1, 2, 3, 5, 8, 12, 24, 30, 60]) if \
            rng.random() < 0.9 else rng.randint(100, 3000)
        if rows_option and rng.random() < 0.15:
            frames = 2147483647  # counted, never computed
        header = join_words(rng, ["frames", str(frames)])
    else:
        header = "sweep"
    if rng.random() < 0.04:
        header = rng.choice(["", "frames", "frames 0", "frames -1",
                             "frames 2147483648", "frames x", "frames 5 x",
                             "sweep x", "hello 5", "frames 1.5", "FRAMES 4",
                             "Sweep", "frames 05", "+ x 1 2"])
    if rng.random() < 0.15:
        lines.append("# " + rng.choice(["a key file", "frames 3", "x 1:0",
                                        '"not closed', "\xe9 <"]))
    lines.append(header + (" # the header" if rng.random() < 0.05 else ""))
    count = rng.randint(1, 6) if rng.random() < 0.97 else 0
    faulty = rng.randrange(max(count, 1)) if bad_line else -1
    body = []
    if tracks:
        for i in range(count):
            body.append(track_line(rng, used, frames, i == faulty))
    else:
        body = sweep_lines(rng, used, bad_line)
    if rng.random() < 0.03:
        # Tracks and a sweep in one file, or the header again.
        body.insert(rng.randint(0, len(body)), rng.choice(
            ["sweep", "frames 3", "x 1 2 3" if tracks else "x 1:0 2:1",
             "y 0 to 1 step 0.5" if tracks else "+ x 1:0"]))
    for line in body:
        if rng.random() < 0.1:
            lines.append(rng.choice(["", "   ", "\t", "# " + line,
                                     "#", "# \"", "## a # b"]))
        if rng.random() < 0.1:
            # A trailing comment, now and then one that cuts the line short.
            line += rng.choice([" # a comment", "\t#", " # 5:1 then", "#x"])
        lines.append(line)
    end = "\r\n" if rng.random() < 0.1 else "\n"
    text = end.join(lines) + rng.choice([end, end, "", end + end])
    key_bytes = text.encode("latin-1")

    files = {}
    dirs = set()
    tags = {"tracks" if tracks else "sweep"}
    stdin = None
    form = rng.random()
    if form < 0.75:
        key = "k.key"
    elif form < 0.82:
        key = "sub/k.key"
    elif form < 0.87:
        key = "keys.txt"
    elif form < 0.9:
        key = "k"
    elif form < 0.92:
        key = "nope.key"
    elif form < 0.93:
        key = "sub"
    else:
        key = "/dev/stdin"
        stdin = key_bytes
        tags.add("stdin")
    if key not in ("nope.key", "sub", "/dev/stdin"):
        files[key] = key_bytes
    array = key[:-4] + ".arr" if key.endswith(".key") else key + ".arr"

    opts = []
    tail = None  # an option that must stay last
    form = rng.random()
    if stdin is not None:
        # Nothing is written beside /dev/stdin, outside the case's folder.
        out = rng.choice(["-", "-", "out.arr"])
        opts.append(rng.choice([["-o", out], ["--output=" + out]]))
        array = None if out == "-" else out
        tags.add("-o -" if out == "-" else "-o FILE")
    elif form < 0.45:
        pass
    elif form < 0.61:
        opts.append(["-o", "out.arr"])
        array = "out.arr"
    elif form < 0.75:
        opts.append(["-o", "-"])
        array = None
        tags.add("-o -")
    elif form < 0.8:
        opts.append(["--output=out.arr"])
        array = "out.arr"
    elif form < 0.85:
        opts.append(["--output=-"])
        array = None
        tags.add("-o -")
    else:
        choice = rng.choice([["-o", "sub/out.arr"], ["-o", "nope/out.arr"],
                             ["-o", key], ["-o", "sub"], ["-oout.arr"],
                             ["--output", "out.arr"], ["--output="],
                             ["-o", "-o"], ["-o", ""], ["--output=" + key]])
        opts.append(choice)
        if rng.random() < 0.15:
            tail = ["-o"]
    if any(o[0].startswith("-o") or o[0].startswith("--output")
           for o in opts) and array is not None:
        tags.add("-o FILE")
    if array and rng.random() < 0.1:
        files[array] = b"# stale #\nx, 1\n0\n"
    if rng.random() < 0.25:
        manifest = rng.choice(["m.tsv"] * 8 + ["sub/m.tsv", "nope/m.tsv", "",
                                               array or "k.arr", "-", "out.arr"]
                              + ([] if stdin else [key]))
        if manifest == "m.tsv" and rng.random() < 0.2:
            files[manifest] = b"frame\tx\n1\t2\n"
        opts.append(["--manifest=" + manifest] if rng.random() < 0.9
                    else ["--manifest", manifest])
        tags.add("--manifest")
    if rows_option:
        opts.append(["--rows"])
        tags.add("--rows")
    if rng.random() < 0.02:
        opts.append([rng.choice(["--help", "--version"])])
    if rng.random() < 0.02:
        # A bare --manifest takes the next argument for its value; it
        # never stands where that could be the --rows of a count of
        # 2147483647 frames.
        unknown = ["--bogus", "-x", "--rows=1", "-", "--Rows", "---", "-O"]
        if not (tracks and frames == 2147483647):
            unknown.append("--manifest")
        opts.append([rng.choice(unknown)])
    keys = [key]
    if rng.random() < 0.01:
        keys.append("k.key")
        files.setdefault("k.key", key_bytes)
    elif rng.random() < 0.005:
        keys = []
    rng.shuffle(opts)
    if rng.random() < 0.05:
        args = [arg for opt in opts for arg in opt] + ["--"] + keys
        tail = None
    else:
        # The key files stand between two options, never as a value.
        where = rng.randint(0, len(opts))
        args = [arg for opt in opts[:where] for arg in opt] + keys + [
            arg for opt in opts[where:] for arg in opt]
    if tail:
        args += tail
    for arg in args + list(files):
        if arg == "sub" or arg.startswith("sub/") or "=sub/" in arg:
            dirs.add("sub")
    return {"files": files, "dirs": sorted(dirs), "args": args,
            "stdin": stdin, "tags": sorted(tags)}


# ------------------------------------------------------------- running

def tree(folder):
    """Every folder and file under FOLDER, sorted: (path, mode, content)."""
    entries = []
    for top, subdirs, names in os.walk(folder):
        subdirs.sort()
        rel = os.path.relpath(top, folder)
        for entry in sorted(subdirs + names):
            path = os.path.join(top, entry)
            info = os.lstat(path)
            key = os.path.normpath(os.path.join(rel, entry))
            if os.path.islink(path):
                entries.append((key, info.st_mode, os.readlink(path)))
            elif os.path.isdir(path):
                entries.append((key, info.st_mode, None))
            else:
                with open(path, "rb") as f:
                    entries.append((key, info.st_mode, f.read()))
    return entries


# Arguments put first on the new binary's command line (--new-threads=N):
# a command line of one argument or none keeps its meaning alone.
NEW_FIRST_ARGS = []


def run(binary, folder, case, first_args=()):
    os.mkdir(folder)
    for sub in case["dirs"]:
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    for path, content in case["files"].items():
        assert not os.path.isabs(path) and ".." not in path
        with open(os.path.join(folder, path), "wb") as f:
            f.write(content)
    feed = {"stdin": subprocess.DEVNULL} if case["stdin"] is None else {
        "input": case["stdin"]}
    try:
        args = case["args"]
        if len(args) > 1:
            args = list(first_args) + args
        got = subprocess.run([binary] + args, cwd=folder,
                             capture_output=True, timeout=60, **feed)
    except subprocess.TimeoutExpired as stopped:
        return "timeout", stopped.stdout, stopped.stderr, tree(folder)
    return got.returncode, got.stdout, got.stderr, tree(folder)


def run_both(old, new, root, k, case):
    a = run(old, os.path.join(root, "%d-old" % k), case)
    b = run(new, os.path.join(root, "%d-new" % k), case, NEW_FIRST_ARGS)
    if a == b:
        shutil.rmtree(os.path.join(root, "%d-old" % k))
        shutil.rmtree(os.path.join(root, "%d-new" % k))
    return a, b


def differences(a, b):
    what = []
    if a[0] != b[0]:
        what.append("status %s and %s" % (a[0], b[0]))
    if a[1] != b[1]:
        what.append("standard output")
    if a[2] != b[2]:
        what.append("standard error")
    files_a, files_b = {e[0]: e[1:] for e in a[3]}, {e[0]: e[1:] for e in b[3]}
    for path in sorted(set(files_a) | set(files_b)):
        if files_a.get(path) != files_b.get(path):
            what.append("file " + path)
    return ", ".join(what)


def wrote_files(case, result):
    """Whether the run left a file that is new or changed."""
    for path, _, content in result[3]:
        if content is not None and case["files"].get(path) != content:
            return True
    return False


def compare(old, new, cases, seed, make):
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="korvel-compare-")
    try:
        workers = len(os.sched_getaffinity(0))
    except AttributeError:
        workers = os.cpu_count() or 1
    differ = 0
    done = 0
    written = collections.Counter()
    statuses = collections.Counter()
    by_tag = collections.defaultdict(collections.Counter)
    pending = collections.deque()
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        k = 0
        while pending or (k < cases and differ <= 5):
            while k < cases and differ <= 5 and len(pending) < 4 * workers:
                case = make(rng)
                pending.append((k, case, pool.submit(run_both, old, new,
                                                      root, k, case)))
                k += 1
            number, case, future = pending.popleft()
            a, b = future.result()
            done += 1
            statuses[a[0]] += 1
            if wrote_files(case, a):
                written[a[0]] += 1
            for tag in case["tags"]:
                by_tag[tag][a[0]] += 1
            if a != b:
                differ += 1
                print("case %d differs (%s): %s" % (
                    number, differences(a, b), shlex.join(case["args"])))
    if differ == 0:
        shutil.rmtree(root)
    print("%d cases, %d differ; statuses %s" % (
        done, differ, dict(sorted(statuses.items(), key=str))))
    print("%d cases wrote a file, %d of them with status 0; statuses by "
          "option:" % (sum(written.values()), written[0]))
    for tag in sorted(by_tag):
        print("  %s: %s" % (tag, dict(sorted(by_tag[tag].items(), key=str))))
    if differ:
        print("the cases that differ are kept in " + root)
    return 1 if differ else 0


def main():
    args = sys.argv[1:]
    make = make_case
    if args and args[0].startswith("--new-threads="):
        NEW_FIRST_ARGS.append("--threads=" + args[0].split("=", 1)[1])
        args = args[1:]
    if args and args[0] == "--keys":
        make = make_key_case
        args = args[1:]
    if len(args) < 2:
        sys.stderr.write(__doc__)
        return 2
    old, new = os.path.abspath(args[0]), os.path.abspath(args[1])
    cases = int(args[2]) if len(args) > 2 else 2000
    seed = int(args[3]) if len(args) > 3 else 1
    return compare(old, new, cases, seed, make)


if __name__ == "__main__":
    sys.exit(main())
