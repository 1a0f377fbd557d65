const kept = []; (function f() { kept.push(new Array(10000).fill(1.5)); Promise.resolve().then(f); })();
