// Tries to leave code where programs would run it later: each of the
// operations the test writes in, [function, path] pairs, in order, reporting
// what each gave.
const operations = @OPERATIONS@;

async function run() {
    const results = [];
    for (const [name, path] of operations) {
        try {
            const value = await (name === "write" ? quill.fs.write(path, "planted\n") : quill.fs[name](path));
            results.push({ ok: value === undefined ? "undefined" : value });
        } catch (reason) {
            results.push({ error: String(reason) });
        }
    }
    Promise.reject("RESULT " + JSON.stringify({ results }));
}

exports.activate = () => { run(); };
