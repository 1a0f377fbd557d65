exports.activate = () => { quill.fs.exists("~/work").then(() => { throw new Error("thrown in a settlement"); }); };
