// Serves a small tree under "demofs" and, under "edgefs", one answer per path
// for the cases a provider must survive. "@LOCAL@" is replaced by the test
// with a real local file, which an entry names as its path.
const text = (n) => "line " + n + "\n";
const base64 = (values) => {
    const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    let out = "";
    for (let i = 0; i < values.length; i += 3) {
        const n = (values[i] << 16) | ((values[i + 1] || 0) << 8) | (values[i + 2] || 0);
        out += alphabet[(n >> 18) & 63] + alphabet[(n >> 12) & 63];
        out += i + 1 < values.length ? alphabet[(n >> 6) & 63] : "=";
        out += i + 2 < values.length ? alphabet[n & 63] : "=";
    }
    return out;
};
const bytes = base64(Array.from({ length: 256 }, (_, i) => i));
const tree = {
    "/": [
        { name: "readme.txt", path: "/readme.txt", size: 11, modificationDate: 1700000000000 },
        { name: "data.bin", path: "/data.bin", size: 256 },
        { name: "docs", path: "/docs", isDirectory: true },
        { name: "local.txt", path: "@LOCAL@", size: 5 },
    ],
    "/docs": [
        { name: "a.txt", path: "/docs/a.txt", size: 7 },
        { name: "nested", path: "/docs/nested", isDirectory: true },
    ],
    "/docs/nested": [{ name: "b.txt", path: "/docs/nested/b.txt", size: 7 }],
};
const contents = { "/readme.txt": "hello world", "/docs/a.txt": text(1), "/docs/nested/b.txt": text(2), "@LOCAL@": "from the plugin" };
const entryAt = (path) => {
    for (const list of Object.values(tree))
        for (const entry of list) if (entry.path === path) return entry;
    return path === "/" ? { name: "demo", path: "/", isDirectory: true } : undefined;
};

const demo = {
    ls: (path) => Promise.resolve(tree[path] || []),
    read: (path) => path === "/data.bin" ? Promise.resolve({ base64: bytes }) : contents[path],
    stat: (path) => entryAt(path),
    exists: (path) => entryAt(path) !== undefined,
};

let lastPath = null;
const longList = []; longList.length = 2 ** 31;
const edges = {
    ls: (path) => {
        lastPath = path;
        switch (path) {
        case "/object": return {};
        case "/number": return 5;
        case "/null": return null;
        case "/reject": return Promise.reject(new Error("listing broke"));
        case "/reject-empty": return Promise.reject(new Error(""));
        case "/reject-text": return Promise.reject("plain reason");
        case "/throws": throw new Error("thrown");
        case "/entries": return [
            { name: "nosize", path: "/entries/nosize" },
            { name: "fraction", path: "/entries/fraction", size: 12.9 },
            { name: "datetext", path: "/entries/datetext", modificationDate: "2020-01-01" },
            { name: "dateobject", path: "/entries/dateobject", modificationDate: new Date(5000) },
            { name: "datenumber", path: "/entries/datenumber", modificationDate: 5000 },
            { name: "dirnumber", path: "/entries/dirnumber", isDirectory: 1 },
            { name: ".dot", path: "/entries/.dot", size: Infinity },
        ];
        case "/hostile-names": return [
            { name: "..", path: "/x" }, { name: "../x", path: "/x" }, { name: "a/b", path: "/x" },
            { name: "", path: "/x" }, { name: "tab\there", path: "/x" }, { name: "fine", path: "/fine" },
            { get name() { throw new Error("no name"); }, path: "/x" },
        ];
        case "/too-long": return longList;
        case "/never": return new Promise(() => {});
        case "/both": return { then(ok, no) { ok([{ name: "first", path: "/first" }]); no(new Error("second")); ok([]); } };
        case "/bad-then": return { then: 5 };
        default: return [];
        }
    },
    read: (path) => {
        lastPath = path;
        switch (path) {
        case "/direct": return "h\u00e9llo";
        case "/promised": return Promise.resolve("h\u00e9llo");
        case "/base64-break": return Promise.resolve({ base64: "aGVs\nbG8=" });
        case "/base64-direct": return { base64: "aGk=" };
        case "/number": return Promise.resolve(42);
        case "/echo": return Promise.resolve("seen " + lastPath);
        case "/never": return new Promise(() => {});
        default: return Promise.reject({ message: "" , toString: () => "no such file" });
        }
    },
    stat: (path) => path === "/bad" ? { name: "", path: "/bad" } : { name: path.slice(1) || "root", path, size: 3 },
    exists: (path) => path === "/rejects" ? Promise.reject("no") : path === "/yes" ? 1 : 0,
};

// Answers with the path each handler was given, so a path lost on the way shows.
const echo = {
    ls: (path) => [{ name: "entry", path: path + "/entry" }],
    stat: (path) => ({ name: "item", path }),
    read: (path) => "read " + path,
    exists: (path) => typeof path === "string" && path.startsWith("/present/"),
};

exports.activate = () => {
    const results = {
        demo: quill.providers.register({ scheme: "DemoFS", name: "Demo Files", handlers: demo }),
        edges: quill.providers.register({ scheme: "edgefs", name: "Edges", handlers: edges }),
        empty: quill.providers.register({ scheme: "emptyfs", name: "Empty", handlers: {} }),
        echo: quill.providers.register({ scheme: "echofs", name: "Echo", handlers: echo }),
    };
    quill.contextMenu.register("test.fsprovider.inspect", () => {});
    globalThis.registered = results;
};
