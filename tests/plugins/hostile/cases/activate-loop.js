exports.activate = () => { for (;;) {} };
