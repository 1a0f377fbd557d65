#!/usr/bin/env bash
# Prints one "name value" line per structure measure of the source tree and
# fails when a value is above its bound (scripts/structure-bounds.txt) or a
# model file includes a header of a tier above its own that
# Quillmast/model/tier-exceptions.txt does not list. Each listed exception
# must still be needed, so the list only shrinks.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exec python3 - "$root" <<'PY'
import functools
import os
import re
import sys

root = sys.argv[1]
model = os.path.join(root, "Quillmast", "model")
product_roots = ["TessalCore", "Quillmast", "helper", "askpass", "toolguard"]
failures = []


def rel(path):
    return os.path.relpath(path, root)


@functools.lru_cache(maxsize=None)
def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def data_lines(path):
    for line in read(path).splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            yield line


@functools.lru_cache(maxsize=None)
def sources(*tops):
    return tuple(walk(tops))


def walk(tops):
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(folder, name)


# Comments, string and character literals; a quote after a digit is a
# digit separator, not a literal.
TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w])\'(?:\\.|[^\'\\\n])*\'',
    re.S)


def blank(match, keep_strings):
    text = match.group(0)
    if text.startswith("/"):
        return "\n" * text.count("\n")
    if keep_strings:
        return text
    return text[0] * 2 + "\n" * text.count("\n")


@functools.lru_cache(maxsize=None)
def code_of(text, keep_strings=False):
    return TOKEN.sub(lambda m: blank(m, keep_strings), text)


def body_after(code, start):
    """The text between the brace that opens at start - 1 and its partner."""
    depth, i = 1, start
    while depth and i < len(code):
        depth += {"{": 1, "}": -1}.get(code[i], 0)
        i += 1
    return code[start:i - 1]


# Upward includes between the model's tiers.
INCLUDE = re.compile(r'^\s*#\s*include\s*"Quillmast/model/([^"]+)"', re.M)


def upward_includes():
    tier_file = os.path.join(model, "tiers.txt")
    order, tier_of = [], {}
    for line in data_lines(tier_file):
        tier, _, folders = line.partition(":")
        order.append(tier.strip())
        for folder in folders.split():
            tier_of[folder] = len(order) - 1
    for folder in sorted(os.listdir(model)):
        if os.path.isdir(os.path.join(model, folder)) and folder not in tier_of:
            failures.append(f"Quillmast/model/{folder}: no tier in {rel(tier_file)}")
    found = set()
    for path in sources("Quillmast/model"):
        source = os.path.relpath(path, model)
        for match in INCLUDE.finditer(read(path)):
            header = match.group(1)
            here, there = tier_of.get(source.split("/")[0]), tier_of.get(header.split("/")[0])
            if here is not None and there is not None and there > here:
                found.add((source, header, order[here], order[there]))
    exception_file = os.path.join(model, "tier-exceptions.txt")
    allowed = {tuple(line.split()[:2]) for line in data_lines(exception_file)}
    for source, header, low, high in sorted(found):
        if (source, header) not in allowed:
            failures.append(f"Quillmast/model/{source}: includes {header} of the {high} tier from the {low} tier")
    for source, header in sorted(allowed - {(s, h) for s, h, _, _ in found}):
        failures.append(f"{rel(exception_file)}: {source} {header} is no longer needed; remove the line")
    bounds["upward-includes"] = len(allowed)
    return len(found)


# Casts to a provider class of the library, where asking for an ability would do.
CAST = re.compile(r"\b(?:dynamic|static|reinterpret|qobject)(?:_pointer)?_cast\s*<\s*(?:const\s+)?(\w+)")
PROVIDER_INTERFACES = {"TessalProvider", "CapableProvider", "ShareLinkProvider"}


def library_providers():
    names = set()
    for path in sources("TessalCore"):
        name = os.path.basename(path)[:-2]
        if path.endswith(".h") and name.endswith("Provider") and name not in PROVIDER_INTERFACES:
            names.add(name)
    return names


def provider_casts():
    providers = library_providers()
    count = 0
    for path in sources("Quillmast"):
        text = read(path)
        if "_cast" in text:
            count += sum(1 for m in CAST.finditer(code_of(text)) if m.group(1) in providers)
    return count


REMOTE_PROVIDER_HEADER = re.compile(
    r'^\s*#\s*include\s*"TessalCore/(?:sftp|ftp|webdav|s3|rackspace|cloud|mount)/\w*Provider\.h"', re.M)


def remote_provider_includes():
    return sum(1 for path in sources("Quillmast") if REMOTE_PROVIDER_HEADER.search(read(path)))


# A kind is named by code or by a key literal ("webdav"), not by prose, by
# tips, or by the files that are the kind's own. The plug-in API's list of
# provider ids is a fixed text that stays.
FIXED_LISTS = {"Quillmast/model/plugins/PluginProvidersBridge.cpp"}
LITERAL = re.compile(r'"((?:\\.|[^"\\\n])*)"')


def files_naming(word):
    count = 0
    for path in sources("Quillmast"):
        if word.lower() in os.path.basename(path).lower() or "/tips/" in path or rel(path) in FIXED_LISTS:
            continue
        text = read(path)
        if word.lower() not in text.lower():
            continue
        key = re.compile(r"[\w.:/-]*" + word + r"[\w.:/-]*", re.I)
        in_code = re.search(word, code_of(text), re.I)
        in_key = any(key.fullmatch(m.group(1)) for m in LITERAL.finditer(code_of(text, keep_strings=True)))
        count += bool(in_code or in_key)
    return count


STD_EXCEPTION = re.compile(
    r"^(?:class|struct)\s+\w+\s*(?:final\s*)?:[^{;]*\bpublic\s+std::(?:exception|\w+_error|invalid_argument|"
    r"out_of_range|length_error|domain_error|bad_\w+)\b", re.M)


def std_exception_roots():
    return sum(len(STD_EXCEPTION.findall(code_of(read(path))))
               for path in sources(*product_roots) if "public std::" in read(path))


CATCH_ALL = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)\s*\{")
KEEPS_ERROR = re.compile(r"\bthrow\b|current_exception|\bofCurrent\b|\bq(?:C)?(?:Warning|Critical|Debug|Info)\b")


TRY = re.compile(r"\btry\s*\{")
# A try that only rethrows an error its caller holds: the catches after it
# sort that error into a kind, they drop nothing.
RETHROW_ONLY = re.compile(r"\btry\s*\{\s*std::rethrow_exception\s*\([^;{}]*\)\s*;\s*\}")


def classifies_held_error(code, catch_start):
    owner = None
    for t in TRY.finditer(code, 0, catch_start):
        owner = t.start()
    return owner is not None and RETHROW_ONLY.match(code, owner) is not None


def silent_catch_alls():
    count = 0
    for path in sources(*product_roots):
        text = read(path)
        if "..." not in text:
            continue
        code = code_of(text)
        count += sum(1 for m in CATCH_ALL.finditer(code)
                     if not KEEPS_ERROR.search(body_after(code, m.end())) and not classifies_held_error(code, m.start()))
    return count


SERVICES = re.compile(r"\bstruct\s+\w+Services\s*(?:final\s*)?(?::[^{;]*)?\{")
SHARED_MEMBER = re.compile(r"\b(?:prompter|defaults|notifications)\s*(?=[=;{])")


def top_level(text):
    depth, kept = 0, []
    for c in text:
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        elif depth == 0:
            kept.append(c)
    return "".join(kept)


def shared_members_in_services():
    count = 0
    for path in sources(*product_roots):
        text = read(path)
        if "Services" not in text:
            continue
        code = code_of(text)
        for m in SERVICES.finditer(code):
            count += len(SHARED_MEMBER.findall(top_level(body_after(code, m.end()))))
    return count


def main_window_wiring():
    code = code_of(read(os.path.join(root, "Quillmast/ui/window/MainWindow.cpp")))
    return len(re.findall(r"(?:\.|->|::)\s*(?:add|registerOn|addOpenersTo)\s*\(", code))


def pane_manager_includes():
    # The facade's own implementation files do not count.
    own = re.compile(r"Quillmast/model/pane/PaneManager\w*\.cpp$")
    header = re.compile(r'^\s*#\s*include\s*"Quillmast/model/pane/PaneManager\.h"', re.M)
    return sum(1 for path in sources(*product_roots) if header.search(read(path)) and not own.search(rel(path)))


def menu_titles_and_keys():
    path = os.path.join(root, "Quillmast/model/menu/MainMenuLayout.cpp")
    code = code_of(read(path), keep_strings=True)
    titles = re.findall(r'\b(?:item|bound)\s*\(\s*"', code)
    keys = re.findall(r"\bQt::Key_\w+", code)
    return len(titles) + len(keys)


def long_product_files():
    return sum(1 for path in sources(*product_roots) if read(path).count("\n") > 800)


# The upward includes' bound is the length of their exception list.
bounds_file = os.path.join(root, "scripts", "structure-bounds.txt")
bounds = {name: int(value) for name, value in (line.split() for line in data_lines(bounds_file))}
measures = {
    "upward-includes": upward_includes,
    "provider-casts": provider_casts,
    "remote-provider-includes": remote_provider_includes,
    "files-naming-webdav": lambda: files_naming("WebDAV"),
    "files-naming-rackspace": lambda: files_naming("Rackspace"),
    "std-exception-roots": std_exception_roots,
    "silent-catch-alls": silent_catch_alls,
    "shared-members-in-services": shared_members_in_services,
    "main-window-wiring": main_window_wiring,
    "pane-manager-includes": pane_manager_includes,
    "menu-titles-and-keys": menu_titles_and_keys,
    "long-product-files": long_product_files,
}
for name, measure in measures.items():
    value = measure()
    print(name, value)
    if name not in bounds:
        failures.append(f"{rel(bounds_file)}: no bound for {name}")
    elif value > bounds[name]:
        failures.append(f"{name} is {value}, above its bound {bounds[name]}")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
