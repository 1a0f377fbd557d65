// Uses quill.clipboard, quill.storage and quill.settings and reports what each call gave.
const r = {};
const EngineTypeError = TypeError;

function attempt(name, fn) {
    try {
        r[name] = { returned: String(fn()) };
    } catch (e) {
        r[name] = { threw: String(e), isTypeError: e instanceof EngineTypeError };
    }
}

async function clipboard() {
    r.clipboardBefore = await quill.clipboard.read();
    r.clipboardWrite = String(await quill.clipboard.write(42));
    r.clipboardAfter = await quill.clipboard.read();
}

function storage() {
    r.unset = String(quill.storage.get("k"));
    quill.storage.set("k", 1);
    r.k = quill.storage.get("k");
    quill.storage.set("k", null);
    r.afterNull = typeof quill.storage.get("k");
    quill.storage.set("k", 2);
    quill.storage.set("k");
    r.afterOmitted = typeof quill.storage.get("k");
    quill.storage.set("shared", "stores");
    r.shared = quill.storage.get("shared");
    quill.storage.set("complex", {
        text: "\u00e9\u2713", n: 1.5, i: 7, big: 2 ** 60, yes: false, list: [1, "two", [3]],
        nested: { a: { b: "c" } }, skipped: undefined,
    });
    r.complex = quill.storage.get("complex");
    quill.storage.set("bytes", new Uint8Array([0, 1, 255]).subarray(1));
    const bytes = quill.storage.get("bytes");
    r.bytes = { isUint8Array: bytes instanceof Uint8Array, values: Array.from(bytes) };
    quill.storage.set("date", new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 6)));
    r.date = quill.storage.get("date");

    const cyclic = {};
    cyclic.self = cyclic;
    let deep = [];
    for (let i = 0; i < 10000; i++) deep = [deep];
    globalThis.TypeError = function Replaced() {};
    attempt("cycle", () => quill.storage.set("bad", cyclic));
    attempt("function", () => quill.storage.set("bad", () => 1));
    attempt("symbol", () => quill.storage.set("bad", Symbol("s")));
    attempt("nullInObject", () => quill.storage.set("bad", { a: null }));
    attempt("holeInArray", () => quill.storage.set("bad", [1, , 3]));
    attempt("notFinite", () => quill.storage.set("bad", NaN));
    attempt("deep", () => quill.storage.set("bad", deep));
    attempt("getterThrows", () => quill.storage.set("bad", { get a() { throw new Error("from a getter"); } }));
    r.badStored = typeof quill.storage.get("bad");
}

function settings() {
    r.settingUnset = quill.settings.get("never");
    r.theme = quill.settings.get("ThemeName");
    r.password = quill.settings.get("QuillSyncPASSWORD");
    r.notQuill = quill.settings.get("EnabledPlugins");
    quill.settings.set("ShowHiddenFiles", "mine");
    r.shadowed = quill.settings.get("ShowHiddenFiles");
    quill.settings.set("own", { x: [1] });
    r.own = quill.settings.get("own");
    r.keys = quill.settings.keys().sort();
    quill.settings.set("own", null);
    r.ownAfterNull = quill.settings.get("own");
}

async function run() {
    await clipboard();
    storage();
    settings();
    Promise.reject("RESULT " + JSON.stringify(r));
}
run();
