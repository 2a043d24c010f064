#pragma once
// Fills a fresh database from the files of db/: schema.sql (the tables and the
// generator) and demo.txt with its pictures (the demo restaurant). Throws
// EDatabaseError for what the database refuses and std::runtime_error for a
// missing or malformed file.
#include <string>

class TFDConnection;

// Runs db/schema.sql on an empty database, committed at the end.
void RunSchema(TFDConnection& connection);

// Loads db/demo.txt and its pictures in one transaction; then GEN_CLIENTE
// continues after the highest client code.
void LoadDemoData(TFDConnection& connection);

// Creates the database file at path with the embedded engine (refusing a path
// that exists) and runs the schema, with the demo data when asked. A file that
// could not be filled is removed again.
void CreateTramondaDatabase(const std::string& path, bool withDemo);
