const thrower = () => { throw new Error("thrown in an http callback"); };
exports.activate = () => { quill.http.get("http://127.0.0.1:1/").then(thrower, thrower); };
