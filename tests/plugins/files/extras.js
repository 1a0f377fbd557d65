// Runs hash, du and metadata over the tree the test made under ~/work and reports what each gave.
const fs = quill.fs;
const results = {};
const outcome = (promise) =>
    promise.then((value) => ({ ok: value }), (reason) => ({ error: reason }));

async function run() {
    const calls = {
        hashDefault: () => fs.hash("~/work/a.txt"),
        hashNull: () => fs.hash("~/work/a.txt", null),
        hashNumber: () => fs.hash("~/work/a.txt", 5),
        hashSha1: () => fs.hash("~/work/a.txt", "SHA1"),
        hashMd5: () => fs.hash("~/work/a.txt", "md5"),
        hashSha384: () => fs.hash("~/work/a.txt", "sha384"),
        hashSha512: () => fs.hash("~/work/a.txt", "sha512"),
        hashEmpty: () => fs.hash("~/work/empty.txt"),
        hashCrc: () => fs.hash("~/work/a.txt", "CRC32"),
        hashFolder: () => fs.hash("~/work/tree"),
        hashMissing: () => fs.hash("~/work/none.txt"),
        hashLink: () => fs.hash("~/work/link-to-a"),
        hashSsh: () => fs.hash("~/.ssh/id_rsa"),
        duFile: () => fs.du("~/work/a.txt"),
        duEmpty: () => fs.du("~/work/hollow"),
        duTree: () => fs.du("~/work/tree"),
        duLinkedTree: () => fs.du("~/work/link-to-tree"),
        duHome: () => fs.du("~"),
        duSsh: () => fs.du("~/.ssh"),
        metaMissing: () => fs.metadata("~/work/none.txt"),
        metaText: () => fs.metadata("~/work/a.txt"),
        metaPhoto: () => fs.metadata("~/work/photo.jpg"),
        metaTruncated: () => fs.metadata("~/work/truncated.jpg"),
        metaSsh: () => fs.metadata("~/.ssh/id_rsa"),
    };
    for (const [name, call] of Object.entries(calls))
        results[name] = await outcome(call());
    Promise.reject("RESULT " + JSON.stringify(results));
}

exports.activate = () => { run(); };
