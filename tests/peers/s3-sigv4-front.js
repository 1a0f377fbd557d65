'use strict';
// s3rver checks no Signature V4 at all: it takes any signature of a known
// key. This front recomputes every signature (Authorization header and
// presigned query) with the tests' own key and secret before s3rver sees the
// request, so a client that signs wrongly is refused as real S3 would refuse it.
//
//   node --openssl-legacy-provider s3-sigv4-front.js serve DATA_DIR KEY SECRET BUCKET...
//       serves on 127.0.0.1, port 0, and prints "S3_PORT=<port>" once listening
//       POST /__faults?prefix=P&status=S&count=N (unsigned) makes the next N
//       requests whose decoded address holds P answer S (500 or 503) with
//       S3's own error text; GET /__faults?prefix=P answers how many are left
//   node s3-sigv4-front.js seed DATA_DIR BUCKET PREFIX COUNT
//       writes COUNT small objects PREFIX00000... straight into the store
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { Readable, Transform } = require('stream');
const { pipeline } = require('stream/promises');
const FilesystemStore = require('s3rver/lib/stores/filesystem');
const S3Object = require('s3rver/lib/models/object');

const maxSkewMs = 15 * 60 * 1000;

// RFC 3986 unreserved bytes stay, everything else is %XX in upper case.
function uriEncode(text, keepSlash) {
  let out = '';
  for (const byte of Buffer.from(text, 'utf8')) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-._~]/.test(c) || (keepSlash && c === '/')) out += c;
    else out += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

function decode(text) {
  return Buffer.from(
    text.replace(/%([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16))),
    'latin1').toString('utf8');
}

function hmac(key, text) { return crypto.createHmac('sha256', key).update(text, 'utf8').digest(); }
function sha256(text) { return crypto.createHash('sha256').update(text, 'utf8').digest('hex'); }

function amzDate(text) {
  const m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(text || '');
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) : NaN;
}

class Refusal extends Error {
  constructor(code, message) { super(message); this.code = code; }
}

function canonicalQuery(pairs) {
  return pairs
    .map(([k, v]) => [uriEncode(decode(k), false), uriEncode(decode(v), false)])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0))
    .map(([k, v]) => k + '=' + v)
    .join('&');
}

function verify(req, secrets) {
  const [rawPath, rawQuery = ''] = req.url.split(/\?(.*)/s);
  const pairs = rawQuery === '' ? [] : rawQuery.split('&').map(p => {
    const i = p.indexOf('=');
    return i < 0 ? [p, ''] : [p.slice(0, i), p.slice(i + 1)];
  });
  const query = Object.fromEntries(pairs.map(([k, v]) => [decode(k), decode(v)]));
  let credential, signedHeaders, signature, date, payloadHash, signedPairs = pairs;
  const auth = req.headers.authorization;
  if (auth) {
    const m = /^AWS4-HMAC-SHA256 Credential=([^,]+),\s*SignedHeaders=([^,]+),\s*Signature=([0-9a-f]{64})$/.exec(auth);
    if (!m) throw new Refusal('AccessDenied', 'Only AWS4-HMAC-SHA256 header signatures are accepted');
    [, credential, signedHeaders, signature] = m;
    date = req.headers['x-amz-date'];
    payloadHash = req.headers['x-amz-content-sha256'];
    if (!payloadHash) throw new Refusal('InvalidRequest', 'Missing x-amz-content-sha256');
  } else if (query['X-Amz-Algorithm'] === 'AWS4-HMAC-SHA256') {
    credential = query['X-Amz-Credential'];
    signedHeaders = query['X-Amz-SignedHeaders'];
    signature = query['X-Amz-Signature'];
    date = query['X-Amz-Date'];
    payloadHash = 'UNSIGNED-PAYLOAD';
    const expires = Number(query['X-Amz-Expires']);
    if (!(expires > 0 && expires <= 604800)) throw new Refusal('AuthorizationQueryParametersError', 'Bad X-Amz-Expires');
    if (Date.now() > amzDate(date) + expires * 1000) throw new Refusal('AccessDenied', 'Request has expired');
    signedPairs = pairs.filter(([k]) => decode(k) !== 'X-Amz-Signature');
  } else {
    throw new Refusal('AccessDenied', 'Only Signature Version 4 requests are accepted; anonymous ones are refused');
  }
  const [accessKey, day, region, service, terminator] = (credential || '').split('/');
  if (!(accessKey in secrets)) throw new Refusal('InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.');
  const when = amzDate(date);
  if (Number.isNaN(when) || date.slice(0, 8) !== day || terminator !== 'aws4_request' || service !== 's3')
    throw new Refusal('AuthorizationHeaderMalformed', 'Malformed credential scope');
  if (auth && Math.abs(Date.now() - when) > maxSkewMs)
    throw new Refusal('RequestTimeTooSkewed', 'The difference between the request time and the current time is too large.');
  const names = (signedHeaders || '').split(';');
  if (!names.includes('host')) throw new Refusal('AccessDenied', 'host must be signed');
  const headerLines = names.map(name => {
    const value = req.headers[name];
    if (value === undefined) throw new Refusal('AccessDenied', 'Signed header missing: ' + name);
    return name + ':' + String(value).trim().replace(/\s+/g, ' ') + '\n';
  }).join('');
  const canonicalUri = rawPath.split('/').map(segment => uriEncode(decode(segment), false)).join('/');
  const canonical = [req.method, canonicalUri, canonicalQuery(signedPairs), headerLines, signedHeaders, payloadHash].join('\n');
  const scope = [day, region, service, terminator].join('/');
  const toSign = ['AWS4-HMAC-SHA256', date, scope, sha256(canonical)].join('\n');
  let key = hmac('AWS4' + secrets[accessKey], day);
  for (const part of [region, service, terminator]) key = hmac(key, part);
  const expected = crypto.createHmac('sha256', key).update(toSign, 'utf8').digest('hex');
  if (expected !== signature) throw new Refusal('SignatureDoesNotMatch', 'The request signature we calculated does not match the signature you provided.');
}

function refuse(ctx, refusal) {
  ctx.status = refusal.code === 'InvalidRequest' ? 400 : 403;
  ctx.type = 'application/xml';
  ctx.body = '<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>' + refusal.code + '</Code><Message>'
    + refusal.message + '</Message></Error>';
}

// s3rver completes a multipart upload by rereading every part through a
// second MD5 and writing the whole object again, which costs its one thread
// more than receiving the parts did. Real S3 makes no such copy, and neither
// does this store: the parts move aside unchanged, a manifest beside the
// object names them, and reads stream them in order. The object file stays
// sparse at the joined size, so that s3rver's listings and HEAD read size
// and date as for any other object; a copy joins the parts for real first.
// The ETag is S3's own for a multipart object: the MD5 of the parts' MD5s,
// then "-" and the part count.
function composedParts(store, bucket, key) {
  try {
    return JSON.parse(fs.readFileSync(store.getResourcePath(bucket, key, 'composed'), 'utf8'));
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
}

function forgetComposed(store, bucket, key) {
  const manifest = composedParts(store, bucket, key);
  if (!manifest) return;
  fs.rmSync(store.getResourcePath(bucket, key, 'composed'), { force: true });
  fs.rmSync(manifest.directory, { recursive: true, force: true });
}

// The bytes start..end (inclusive) of a composed object.
async function* composedBytes(manifest, start, end) {
  let offset = 0;
  for (const part of manifest.parts) {
    const from = Math.max(start, offset);
    const to = Math.min(end, offset + part.size - 1);
    if (from <= to) {
      const file = path.join(manifest.directory, String(part.number));
      yield* fs.createReadStream(file, { start: from - offset, end: to - offset });
    }
    offset += part.size;
  }
}

function joinComposed(store, bucket, key) {
  const manifest = composedParts(store, bucket, key);
  if (!manifest) return;
  const buffer = Buffer.allocUnsafe(8 * 1024 * 1024);
  const out = fs.openSync(store.getResourcePath(bucket, key, 'object'), 'w');
  try {
    for (const part of manifest.parts) {
      const input = fs.openSync(path.join(manifest.directory, String(part.number)), 'r');
      try {
        for (let got; (got = fs.readSync(input, buffer, 0, buffer.length, null)) > 0;)
          for (let done = 0; done < got;) done += fs.writeSync(out, buffer, done, got - done);
      } finally {
        fs.closeSync(input);
      }
    }
  } finally {
    fs.closeSync(out);
  }
  forgetComposed(store, bucket, key);
}

FilesystemStore.prototype.putObjectMultipart = async function (bucket, uploadId, parts) {
  const uploadDir = path.join(this.getResourcePath(bucket, undefined, 'uploads'), uploadId);
  const key = fs.readFileSync(path.join(uploadDir, 'key'), 'utf8');
  const metadata = JSON.parse(fs.readFileSync(path.join(uploadDir, 'metadata'), 'utf8'));
  const digests = crypto.createHash('md5');
  const listed = [];
  let size = 0;
  for (const part of [...parts].sort((a, b) => a.number - b.number)) {
    const partPath = path.join(uploadDir, String(part.number));
    digests.update(Buffer.from(fs.readFileSync(partPath + '.md5', 'utf8'), 'hex'));
    const partSize = fs.statSync(partPath).size;
    listed.push({ number: part.number, size: partSize });
    size += partSize;
  }
  forgetComposed(this, bucket, key);
  const directory = path.join(this.getResourcePath(bucket, undefined, 'composed'), uploadId);
  fs.mkdirSync(path.dirname(directory), { recursive: true });
  fs.renameSync(uploadDir, directory);
  const objectPath = this.getResourcePath(bucket, key, 'object');
  fs.mkdirSync(path.dirname(objectPath), { recursive: true });
  fs.writeFileSync(this.getResourcePath(bucket, key, 'composed'), JSON.stringify({ directory, parts: listed }));
  fs.writeFileSync(objectPath, '');
  fs.truncateSync(objectPath, size);
  const md5 = digests.digest('hex') + '-' + listed.length;
  await this.putMetadata(bucket, key, metadata, md5);
  return { size, md5 };
};

const plainGetObject = FilesystemStore.prototype.getObject;
FilesystemStore.prototype.getObject = async function (bucket, key, options) {
  const manifest = composedParts(this, bucket, key);
  const object = await plainGetObject.call(this, bucket, key, options);
  if (!manifest || !object || !object.content) return object;
  object.content.destroy();
  const range = object.range || { start: 0, end: object.size - 1 };
  object.content = Readable.from(composedBytes(manifest, range.start, range.end), { objectMode: false });
  return object;
};

// s3rver answers a PUT of an object or a part once its hash has seen the
// last byte, while the file may still be waiting for it: a GET straight
// after read a short, empty or missing object, more often the busier the
// machine. These answer only once the file is whole, and an object appears
// under its name whole, by a rename, as S3's own do.
async function writeHashed(content, file) {
  const md5 = crypto.createHash('md5');
  if (Buffer.isBuffer(content)) {
    await fs.promises.writeFile(file, content);
    return [content.length, md5.update(content).digest('hex')];
  }
  let size = 0;
  const hashing = new Transform({
    transform(chunk, encoding, callback) {
      md5.update(chunk);
      size += chunk.length;
      callback(null, chunk);
    },
  });
  await pipeline(content, hashing, fs.createWriteStream(file));
  return [size, md5.digest('hex')];
}

FilesystemStore.prototype.putObject = async function (object) {
  forgetComposed(this, object.bucket, object.key);
  const objectPath = this.getResourcePath(object.bucket, object.key, 'object');
  await fs.promises.mkdir(path.dirname(objectPath), { recursive: true });
  const writing = objectPath + '.writing-' + crypto.randomBytes(6).toString('hex');
  let size, md5;
  try {
    [size, md5] = await writeHashed(object.content, writing);
    await fs.promises.rename(writing, objectPath);
  } catch (error) {
    await fs.promises.rm(writing, { force: true });
    throw error;
  }
  await this.putMetadata(object.bucket, object.key, object.metadata, md5);
  return { size, md5 };
};

FilesystemStore.prototype.putPart = async function (bucket, uploadId, partNumber, content) {
  const partPath = path.join(this.getResourcePath(bucket, undefined, 'uploads'), uploadId, String(partNumber));
  await fs.promises.mkdir(path.dirname(partPath), { recursive: true });
  const [size, md5] = await writeHashed(content, partPath);
  await fs.promises.writeFile(partPath + '.md5', md5);
  return { size, md5 };
};

// After unlinking an object s3rver removes the folders it leaves empty, and
// deletes of one multi-object request run at once: a sibling may have taken
// the folder already, which s3rver answered with a 500.
const plainDeleteObject = FilesystemStore.prototype.deleteObject;
FilesystemStore.prototype.deleteObject = async function (bucket, key) {
  forgetComposed(this, bucket, key);
  try {
    return await plainDeleteObject.call(this, bucket, key);
  } catch (error) {
    if (error.code !== 'ENOENT') throw error;
  }
};

const plainCopyObject = FilesystemStore.prototype.copyObject;
FilesystemStore.prototype.copyObject = async function (srcBucket, srcKey, destBucket, destKey, replacement) {
  joinComposed(this, srcBucket, srcKey);
  if (this.getResourcePath(srcBucket, srcKey, 'object') !== this.getResourcePath(destBucket, destKey, 'object'))
    forgetComposed(this, destBucket, destKey);
  return plainCopyObject.call(this, srcBucket, srcKey, destBucket, destKey, replacement);
};

const faultTexts = {
  500: ['InternalError', 'We encountered an internal error. Please try again.'],
  503: ['SlowDown', 'Please reduce your request rate.'],
};

// Faults by the prefix of the test that asked for them, so tests running at
// once against this server never meet each other's.
function faultSwitch(faults) {
  return async (ctx, next) => {
    const url = new URL(ctx.req.url, 'http://front');
    if (url.pathname === '/__faults') {
      const prefix = url.searchParams.get('prefix') || '';
      if (ctx.method === 'POST') {
        const status = Number(url.searchParams.get('status'));
        if (!faultTexts[status] || !prefix) { ctx.status = 400; return; }
        faults.set(prefix, { status, count: Number(url.searchParams.get('count')) });
      }
      ctx.status = 200;
      ctx.body = String(faults.has(prefix) ? faults.get(prefix).count : 0);
      return;
    }
    let address = ctx.req.url;
    try { address = decodeURIComponent(address); } catch (error) { /* kept as sent */ }
    for (const [prefix, fault] of faults) {
      if (fault.count > 0 && address.includes(prefix)) {
        fault.count -= 1;
        const [code, message] = faultTexts[fault.status];
        ctx.status = fault.status;
        ctx.type = 'application/xml';
        ctx.body = '<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>' + code + '</Code><Message>'
          + message + '</Message></Error>';
        return;
      }
    }
    await next();
  };
}

async function serve(directory, key, secret, buckets) {
  // Loaded here: a seed needs only the store, and loads in half the time.
  const S3rver = require('s3rver');
  const AWSAccount = require('s3rver/lib/models/account');
  AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
  AWSAccount.DUMMY_ACCOUNT.createKeyPair(key, secret);
  const server = new S3rver({
    address: '127.0.0.1', port: 0, silent: true, directory,
    configureBuckets: buckets.map(name => ({ name })),
  });
  const faults = new Map();
  server.middleware.unshift(async (ctx, next) => {
    if (new URL(ctx.req.url, 'http://front').pathname === '/__faults') return faultSwitch(faults)(ctx, next);
    try {
      verify(ctx.req, { [key]: secret });
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      refuse(ctx, error);
      return;
    }
    // s3rver reads x-amz-copy-source with decodeURI, which leaves %2B, %3D,
    // %26 and the other reserved escapes encoded, so it would look for the
    // wrong source. Hand it the form decodeURI turns into the right key.
    const copySource = ctx.req.headers['x-amz-copy-source'];
    if (copySource !== undefined) ctx.req.headers['x-amz-copy-source'] = encodeURI(decode(copySource));
    await faultSwitch(faults)(ctx, next);
  });
  // s3rver answers any error it did not expect with a bare 500 and, silent,
  // says nothing more: the log (kept by s3.sh stop) gets what it was.
  server.on('error', (error, ctx) => {
    // After the headers, an error is a client that went away mid-body.
    if (ctx.headerSent || (error.status !== undefined && error.status < 500)) return;
    console.error(new Date().toISOString(), ctx.method, ctx.url, String(error && error.stack || error));
  });
  const address = await server.run();
  process.stdout.write('S3_PORT=' + address.port + '\n');
  // Whatever it stored is on disk already; idle keep-alive connections
  // would hold a close for seconds.
  process.on('SIGTERM', () => process.exit(0));
}

// A few writes at once: one after another, each waits for the disk.
async function seed(directory, bucket, prefix, count) {
  const store = new FilesystemStore(directory);
  const width = 5;
  const batch = 32;
  const put = i => {
    const name = prefix + String(i).padStart(width, '0');
    const body = Buffer.from('object ' + i + '\n');
    return store.putObject(new S3Object(bucket, name, body, {
      'content-type': 'text/plain', 'content-length': String(body.length),
      'last-modified': new Date().toUTCString(),
    }));
  };
  for (let first = 0; first < count; first += batch) {
    const puts = [];
    for (let i = first; i < Math.min(count, first + batch); i++) puts.push(put(i));
    await Promise.all(puts);
  }
}

const [command, ...args] = process.argv.slice(2);
const run = command === 'serve' ? serve(args[0], args[1], args[2], args.slice(3))
  : command === 'seed' ? seed(args[0], args[1], args[2], Number(args[3]))
  : Promise.reject(new Error('usage: serve DIR KEY SECRET BUCKET... | seed DIR BUCKET PREFIX COUNT'));
run.catch(error => { console.error(String(error && error.stack || error)); process.exit(1); });
