// Holds only "fileSystem.write" and calls every quill function it can see.
const results = { keys: {}, calls: {} };
for (const name of Object.keys(quill))
    results.keys[name] = typeof quill[name] === "object" ? Object.keys(quill[name]) : quill[name];

async function call(path) {
    const [object, fn] = path.split(".");
    try {
        const value = quill[object][fn]("~/work/bare.txt", "x");
        results.calls[path] = value instanceof Promise ? await value.then((v) => ({ ok: v === undefined ? "undefined" : v }), (e) => ({ rejected: e, isText: typeof e === "string" })) : { returned: String(value) };
    } catch (e) {
        results.calls[path] = { threw: String(e) };
    }
}

async function run() {
    const all = ["fs.read", "fs.readText", "fs.write", "fs.stat", "fs.ls", "fs.exists", "fs.mkdir", "fs.watch", "fs.unwatch", "fs.hash", "fs.du", "fs.metadata",
        "ui.notify", "ui.showReport", "ui.showTable", "ui.showQuickPick", "ui.showInputBox", "ui.confirm", "clipboard.read", "http.get", "http.fetch", "http.post", "shell.exec", "statusBar.create", "settings.get", "providers.register",
        "contextMenu.register"];
    for (const path of all)
        await call(path);
    Promise.reject("RESULT " + JSON.stringify(results));
}
run();
