// Reads the database of a test's server: its engine holds the file for its
// process alone, so the statements run on a copy, whose commits are on disk
// (forced writes).
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');

function query(database, sql) {
  const copy = `${database}.check.fdb`;
  fs.copyFileSync(database, copy);
  try {
    return execFileSync('isql-fb', ['-q', '-user', 'SYSDBA', copy],
                        {input: `set list on;\n${sql}\n`, encoding: 'utf8'});
  } finally {
    fs.rmSync(copy, {force: true});
  }
}

module.exports = {query};
