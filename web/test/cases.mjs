// The recorded transcript cases, read from the table itself
// (tests/transcripts/cases.jsonl, one JSON object a line; its fields are
// described in tests/transcript_table.cmake). Here the reply becomes its bytes
// (UTF-8, as CMake reads it too), stdout the text of the file it names in the
// table's folder (one character a byte), or null where it is not compared,
// and roles a list, empty when the line has none.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

export function loadCases(path) {
  return readFileSync(path, 'utf8').split('\n').filter((line) => line !== '').map((line) => {
    const recorded = JSON.parse(line);
    return {
      ...recorded,
      reply: Buffer.from(recorded.reply, 'utf8'),
      stdout: recorded.stdout === null ? null : readFileSync(join(dirname(path), recorded.stdout)).toString('latin1'),
      roles: recorded.roles ?? [],
    };
  });
}

export function caseWithRole(cases, role) {
  const found = cases.find((recorded) => recorded.roles.includes(role));
  if (!found) {
    throw new Error(`no transcript case has the role ${role}`);
  }
  return found;
}

// The reply as a terminal would hand it over: one line at a time, each with
// its line end, the last perhaps without.
export function replyLines(reply) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < reply.length; i++) {
    if (reply[i] === 0x0a) {
      lines.push(reply.subarray(start, i + 1));
      start = i + 1;
    }
  }
  if (start < reply.length) {
    lines.push(reply.subarray(start));
  }
  return lines;
}

// Command-line options as --name value pairs.
export function parseOptions(argv, usage, required) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) {
      process.stderr.write(usage);
      process.exit(2);
    }
    options[argv[i].slice(2)] = argv[i + 1];
  }
  if (required.some((name) => options[name] === undefined)) {
    process.stderr.write(usage);
    process.exit(2);
  }
  return options;
}

// Where two texts first differ, in a line that names both.
export function firstDifference(expected, actual) {
  let i = 0;
  while (i < expected.length && expected[i] === actual[i]) {
    i++;
  }
  const line = expected.slice(0, i).split('\n').length;
  const show = (s) => JSON.stringify(s.slice(Math.max(0, i - 20), i + 20));
  return `differs at line ${line}: expected ${show(expected)}, actual ${show(actual)}`;
}
