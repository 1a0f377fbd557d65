exports.activate = () => { (async () => { for (;;) await null; })(); };
