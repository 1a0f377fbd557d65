// Runs every fs function under ~/work and reports what each gave.
const fs = quill.fs;
const results = {};
const outcome = (promise) =>
    promise.then((value) => ({ ok: value === undefined ? "undefined" : value }), (reason) => ({ error: reason }));

async function run() {
    // Unawaited: the read must see what the write wrote before it.
    const written = outcome(fs.write("~/work/a.txt", "hello"));
    const readBack = outcome(fs.readText("~/work/a.txt"));
    results.write = await written;
    results.readText = await readBack;
    results.read = await outcome(fs.read("~/work/a.txt"));
    results.writeBase64 = await outcome(fs.write("~/work/b.bin", { toString: () => "AAEC" }));
    results.readBase64 = await outcome(fs.read("~/work/b.bin"));
    results.writeNotBase64 = await outcome(fs.write("~/work/b.bin", 12.5));
    results.afterNotBase64 = await outcome(fs.read("~/work/b.bin"));
    results.stat = await outcome(fs.stat("~/work/a.txt"));
    results.mkdir = await outcome(fs.mkdir("~/work/x/y/z"));
    results.mkdirAgain = await outcome(fs.mkdir("~/work/x/y/z"));
    results.ls = await outcome(fs.ls("~/work/x/y"));
    results.exists = await outcome(fs.exists("~/work/a.txt"));
    results.missing = await outcome(fs.exists("~/work/none.txt"));
    results.ssh = await outcome(fs.exists("~/.ssh/id_rsa"));
    results.readFolder = await outcome(fs.readText("~/work/x"));
    results.rm = await outcome(fs.rm("~/work/x"));
    results.rmHome = await outcome(fs.rm("~"));
    results.goneAfterRm = await outcome(fs.exists("~/work/x"));
    results.watchDenied = fs.watch("~/.ssh", () => {});
    const firstWatch = fs.watch("~/work/a.txt", () => {});
    const secondWatch = fs.watch("~/work", (event) => {
        results.event = event;
        fs.unwatch(secondWatch);
        Promise.reject("RESULT " + JSON.stringify(results));
    });
    results.watchIds = [firstWatch, secondWatch];
    fs.unwatch(firstWatch);
    fs.unwatch("watch_99");
    await fs.write("~/work/trigger.txt", "go");
}

exports.activate = () => { run(); };
