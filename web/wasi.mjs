// The WASI (preview 1) calls the program makes, for a host that is not an
// operating system: the page, or a test. The host is two functions:
//
//   readLine()        a Promise of the next line typed (Uint8Array), its line
//                     end included; an empty one is the end of input
//   write(fd, bytes)  writes to standard output (1) or error (2); gives 0,
//                     or the WASI errno of a failed write
//
// and, if it wants them, lengths(quarterwave, radials): the page's module
// (web/page_lengths.cpp) hands over the two lengths it computed, as the
// floats it holds, through the one import of its own, quarterwave_page.
//
// runProgram(module, host) runs the page's module (made able to wait with
// wasm-opt --asyncify over fd_read) and gives its exit status. Every stream
// is a terminal: output shows as it is written, and the end of input is read
// once, as a terminal's Ctrl-D.
//
// The page build puts this file into the page and drops its export line.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_FAULT = 21;
const ERRNO_INVAL = 28;
const ERRNO_NOSPC = 51;
const ERRNO_SPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const FDSTAT_SIZE = 24;
const IOVEC_SIZE = 8;
// asyncify_get_state's answers.
const ASYNCIFY_UNWINDING = 1;
const ASYNCIFY_REWINDING = 2;
const PAGE_SIZE = 65536;

class ProgramExit {
  constructor(status) { this.status = status; }
}

// The most one call hands the host or fills: a size the program's own ssize_t
// holds.
const MOST_BYTES = 0x7fffffff;

// The imports of one run. Call attach(exports) once the module is
// instantiated; until then memory has no bytes, so a call that would reach
// it answers EFAULT. WebAssembly gives an i32 as a signed number: every fd,
// pointer and length is read unsigned.
function createWasi(host) {
  let exports = null;
  let pendingInput = new Uint8Array(0);
  let endOfInput = false;
  let waiting = null;
  let asyncData = 0;
  const closed = new Set();

  const memorySize = () => (exports === null ? 0 : exports.memory.buffer.byteLength);
  const fits = (pointer, length) => pointer + length <= memorySize();
  const view = () => new DataView(exports.memory.buffer);
  const isOpen = (fd) => fd <= 2 && !closed.has(fd);

  // The iovecs at `iovs` and their total, or the errno: EFAULT when one is
  // not within memory, EINVAL when together they cover more bytes than
  // memory holds (or than MOST_BYTES), which no program's one buffer does:
  // such a write would have the host take the same bytes many times over.
  function readIovecs(iovs, count) {
    // Before attach even no iovecs at all have a memory to lie in.
    if (exports === null || !fits(iovs, count * IOVEC_SIZE)) {
      return { errno: ERRNO_FAULT };
    }
    const memory = view();
    const list = [];
    let total = 0;
    for (let i = 0; i < count; i++) {
      const base = memory.getUint32(iovs + IOVEC_SIZE * i, true);
      const length = memory.getUint32(iovs + IOVEC_SIZE * i + 4, true);
      if (!fits(base, length)) {
        return { errno: ERRNO_FAULT };
      }
      total += length;
      if (total > Math.min(memorySize(), MOST_BYTES)) {
        return { errno: ERRNO_INVAL };
      }
      list.push({ base, length });
    }
    return { errno: ERRNO_SUCCESS, list, total };
  }

  const calls = {
    fd_write(fdSigned, iovsSigned, countSigned, writtenSigned) {
      const fd = fdSigned >>> 0;
      const written = writtenSigned >>> 0;
      if (fd === 0 || !isOpen(fd)) {
        return ERRNO_BADF;
      }
      const { errno: iovecErrno, list, total } = readIovecs(iovsSigned >>> 0, countSigned >>> 0);
      if (iovecErrno !== ERRNO_SUCCESS) {
        return iovecErrno;
      }
      if (!fits(written, 4)) {
        return ERRNO_FAULT;
      }
      const bytes = new Uint8Array(total);
      let at = 0;
      for (const { base, length } of list) {
        bytes.set(new Uint8Array(exports.memory.buffer, base, length), at);
        at += length;
      }
      const errno = host.write(fd, bytes);
      if (errno !== ERRNO_SUCCESS) {
        return errno;
      }
      view().setUint32(written, total, true);
      return ERRNO_SUCCESS;
    },

    fd_read(fdSigned, iovsSigned, countSigned, readSigned) {
      const fd = fdSigned >>> 0;
      const read = readSigned >>> 0;
      if (!isOpen(fd) || fd !== 0) {
        return ERRNO_BADF;
      }
      const { errno: iovecErrno, list } = readIovecs(iovsSigned >>> 0, countSigned >>> 0);
      if (iovecErrno !== ERRNO_SUCCESS) {
        return iovecErrno;
      }
      if (!fits(read, 4)) {
        return ERRNO_FAULT;
      }
      if (exports.asyncify_get_state() === ASYNCIFY_REWINDING) {
        exports.asyncify_stop_rewind();
      } else if (pendingInput.length === 0 && !endOfInput) {
        // Nothing typed yet: the program's stack is set aside until a line
        // comes, and this call is made again then.
        waiting = host.readLine().then((line) => {
          pendingInput = line;
          endOfInput = line.length === 0;
        });
        exports.asyncify_start_unwind(asyncData);
        return ERRNO_SUCCESS;
      }
      let given = 0;
      for (const { base, length } of list) {
        const part = pendingInput.subarray(0, length);
        new Uint8Array(exports.memory.buffer, base, part.length).set(part);
        pendingInput = pendingInput.subarray(part.length);
        given += part.length;
      }
      // The end of input is read once; the next read waits again.
      if (given === 0) {
        endOfInput = false;
      }
      view().setUint32(read, given, true);
      return ERRNO_SUCCESS;
    },

    fd_seek(fdSigned, offset, whence, newOffsetSigned) {
      return isOpen(fdSigned >>> 0) ? ERRNO_SPIPE : ERRNO_BADF;
    },

    fd_close(fdSigned) {
      const fd = fdSigned >>> 0;
      if (!isOpen(fd)) {
        return ERRNO_BADF;
      }
      closed.add(fd);
      return ERRNO_SUCCESS;
    },

    fd_fdstat_get(fdSigned, pointerSigned) {
      const fd = fdSigned >>> 0;
      const pointer = pointerSigned >>> 0;
      if (!isOpen(fd)) {
        return ERRNO_BADF;
      }
      if (!fits(pointer, FDSTAT_SIZE)) {
        return ERRNO_FAULT;
      }
      const memory = view();
      memory.setUint8(pointer, FILETYPE_CHARACTER_DEVICE);
      memory.setUint16(pointer + 2, 0, true);
      memory.setBigUint64(pointer + 8, 0n, true);
      memory.setBigUint64(pointer + 16, 0n, true);
      return ERRNO_SUCCESS;
    },

    proc_exit(status) {
      throw new ProgramExit(status >>> 0);
    },
  };

  return {
    imports: {
      wasi_snapshot_preview1: calls,
      quarterwave_page: { lengths: (quarterwave, radials) => host.lengths?.(quarterwave, radials) },
    },
    attach(instanceExports) {
      exports = instanceExports;
    },
    // Where the stack set aside while waiting lives: a page of its own at
    // the end of memory.
    reserveAsyncData() {
      asyncData = exports.memory.grow(1) * PAGE_SIZE;
      const header = view();
      header.setUint32(asyncData, asyncData + 8, true);
      header.setUint32(asyncData + 4, asyncData + PAGE_SIZE, true);
      return asyncData;
    },
    waiting: () => waiting,
  };
}

// The module is compiled already (a WebAssembly.Module): instantiated at
// once, the program writes its first text in the same task that starts it.
async function runProgram(module, host) {
  const wasi = createWasi(host);
  const instance = new WebAssembly.Instance(module, wasi.imports);
  const exports = instance.exports;
  wasi.attach(exports);
  const asyncData = wasi.reserveAsyncData();
  try {
    for (;;) {
      exports._start();
      if (exports.asyncify_get_state() !== ASYNCIFY_UNWINDING) {
        return 0;
      }
      exports.asyncify_stop_unwind();
      await wasi.waiting();
      exports.asyncify_start_rewind(asyncData);
    }
  } catch (error) {
    if (error instanceof ProgramExit) {
      return error.status;
    }
    throw error;
  }
}

export { createWasi, runProgram, ERRNO_BADF, ERRNO_FAULT, ERRNO_INVAL, ERRNO_NOSPC, ERRNO_SPIPE, ERRNO_SUCCESS };
