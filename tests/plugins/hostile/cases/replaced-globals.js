const fs = quill.fs;
globalThis.quill = 5;
globalThis.Promise = function () { throw new Error("no promises here"); };
const answer = fs.exists("~/work");
throw new Error("after replacing: " + typeof answer);
