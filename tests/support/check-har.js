// Validates a HAR file against the HAR 1.2 schema with Debian's har-validator, and prints what
// the test asks of it: a line of the log's fields, then a line for each entry of the entries'
// fields, each line its values joined by " | ". Usage: check-har.js FILE LOG_FIELDS ENTRY_FIELDS,
// the fields as comma-separated dotted paths. Exits 1 with the schema's errors when invalid.
'use strict';
const fs = require('fs');
const validator = require('har-validator');

const [file, logFields = '', entryFields = ''] = process.argv.slice(2);
const paths = (list) => list.split(',').filter((path) => path.length > 0);
const at = (object, path) => {
  let value = object;
  for (const key of path.split('.')) {
    if (value === undefined || value === null) return undefined;
    value = /^\d+$/.test(key) ? value[Number(key)] : value[key];
  }
  return value;
};
const text = (value) => (value === undefined ? '(none)' : typeof value === 'object' ? JSON.stringify(value) : String(value));

let har;
try {
  har = JSON.parse(fs.readFileSync(file, 'utf8'));
} catch (error) {
  console.error('not JSON: ' + error.message);
  process.exit(1);
}
validator.har(har).then(
  () => {
    console.log(paths(logFields).map((path) => text(at(har.log, path))).join(' | '));
    for (const entry of har.log.entries) {
      console.log(paths(entryFields).map((path) => text(at(entry, path))).join(' | '));
    }
  },
  (error) => {
    console.error(JSON.stringify(error.errors || error.message));
    process.exit(1);
  });
