const buffers = []; for (;;) buffers.push(new Uint8Array(1 << 24).fill(7));
