'use strict';
// PrismZip: the players' files as one .zip, the form every system opens. Writing stores the files
// as they are; reading takes stored and deflated entries (what zip tools write), checks every
// entry's CRC and refuses anything else with a message.
const PrismZip = (() => {
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // The date and time of day in the form zip keeps them.
  function dosDateTime(date) {
    const time = (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1);
    const day = ((Math.max(date.getFullYear(), 1980) - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate();
    return [time, day];
  }

  // files: [{name, bytes: Uint8Array}] -> the archive's bytes.
  function write(files, date = new Date()) {
    const encoder = new TextEncoder();
    const [time, day] = dosDateTime(date);
    const locals = [];
    const centrals = [];
    let offset = 0;
    for (const file of files) {
      const name = encoder.encode(file.name);
      const crc = crc32(file.bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034B50, true);
      local.setUint16(4, 20, true);
      local.setUint16(10, time, true);
      local.setUint16(12, day, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, file.bytes.length, true);
      local.setUint32(22, file.bytes.length, true);
      local.setUint16(26, name.length, true);
      locals.push(new Uint8Array(local.buffer), name, file.bytes);
      const central = new DataView(new ArrayBuffer(46));
      central.setUint32(0, 0x02014B50, true);
      central.setUint16(4, 0x0314, true);  // made on Unix, version 2.0
      central.setUint16(6, 20, true);
      central.setUint16(12, time, true);
      central.setUint16(14, day, true);
      central.setUint32(16, crc, true);
      central.setUint32(20, file.bytes.length, true);
      central.setUint32(24, file.bytes.length, true);
      central.setUint16(28, name.length, true);
      central.setUint32(38, 0o100644 << 16, true);  // a plain file, rw-r--r--
      central.setUint32(42, offset, true);
      centrals.push(new Uint8Array(central.buffer), name);
      offset += 30 + name.length + file.bytes.length;
    }
    const centralSize = centrals.reduce((n, part) => n + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054B50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    const parts = [...locals, ...centrals, new Uint8Array(end.buffer)];
    const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The archive's bytes -> [{name (the path inside the archive), bytes}], folders left out.
  // Throws an Error whose message says what is wrong.
  async function read(archive) {
    const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
    const u16 = (at) => view.getUint16(at, true);
    const u32 = (at) => view.getUint32(at, true);
    const fits = (at, length) => at >= 0 && length >= 0 && at + length <= archive.length;
    let end = -1;
    for (let at = archive.length - 22; at >= 0 && at >= archive.length - 22 - 0xFFFF; at--) {
      if (u32(at) === 0x06054B50) {
        end = at;
        break;
      }
    }
    if (end < 0) throw new Error('this is not a .zip file');
    const count = u16(end + 10);
    let at = u32(end + 16);
    const decoder = new TextDecoder();
    const files = [];
    for (let i = 0; i < count; i++) {
      if (!fits(at, 46) || u32(at) !== 0x02014B50) throw new Error('the .zip file is damaged');
      const flags = u16(at + 8);
      const method = u16(at + 10);
      const crc = u32(at + 16);
      const packedSize = u32(at + 20);
      const size = u32(at + 24);
      const nameLength = u16(at + 28);
      const skip = nameLength + u16(at + 30) + u16(at + 32);
      const local = u32(at + 42);
      if (!fits(at + 46, skip)) throw new Error('the .zip file is damaged');
      const name = decoder.decode(archive.subarray(at + 46, at + 46 + nameLength));
      at += 46 + skip;
      if (name.endsWith('/')) continue;
      if (flags & 1) throw new Error(`${name} is encrypted in the .zip file`);
      if (!fits(local, 30) || u32(local) !== 0x04034B50) throw new Error('the .zip file is damaged');
      const data = local + 30 + u16(local + 26) + u16(local + 28);
      if (!fits(data, packedSize)) throw new Error('the .zip file is damaged');
      const packed = archive.subarray(data, data + packedSize);
      let bytes;
      if (method === 0) {
        bytes = packed.slice();
      } else if (method === 8) {
        try {
          bytes = await inflate(packed);
        } catch (error) {
          throw new Error(`${name} is damaged in the .zip file`);
        }
      } else {
        throw new Error(`${name} is packed in a way this page cannot unpack (method ${method})`);
      }
      if (bytes.length !== size || crc32(bytes) !== crc) throw new Error(`${name} is damaged in the .zip file`);
      files.push({ name, bytes });
    }
    return files;
  }

  return { write, read, crc32 };
})();
