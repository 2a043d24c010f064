// tramonda-createdb [--demo] PATH: a fresh database at PATH from db/schema.sql,
// with --demo also the demo restaurant. Refuses a PATH that exists.
#include <cstdio>
#include <exception>
#include <string>

#include "db/build_database.h"
#include "platform/data/database_error.h"

int main(int argc, char** argv) {
  bool demo = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo" && !demo) {
      demo = true;
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: tramonda-createdb [--demo] PATH\n");
    return 2;
  }
  try {
    CreateTramondaDatabase(path, demo);
  } catch (const EDatabaseError& e) {
    std::fprintf(stderr, "tramonda-createdb: %s: %s\n", e.ClassName().c_str(), e.Message().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tramonda-createdb: %s\n", e.what());
    return 1;
  }
  std::printf("created %s%s\n", path.c_str(), demo ? " with the demo data" : "");
  return 0;
}
