// Writes the effect's factory presets, the init preset among them, from the factory preset table: each section
// becomes an FXP program file of the effect, set up through the effect's own parameters and patterns and saved
// with its own preset chunk, then loaded back into a fresh effect and checked against its section. The effect is
// built without any resource archive, so a section without lines holds the values of its parameter table and its
// default crossover. Runs on the build machine; the files are packed into the resource archive "RESOURCE2".
// Any failure ends the build with a message naming the table's line or the file.
//
//   make_init_preset <factory.txt> <output folder>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/make_init_preset/FactoryPresets.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_init_preset <factory.txt> <output folder>\n");
        return 2;
    }
    std::vector<FactoryPresets::Section> sections;
    std::string error;
    if (!FactoryPresets::readTable(argv[1], sections, error) ||
        !FactoryPresets::writeAll(sections, argv[1], argv[2], error)) {
        fprintf(stderr, "make_init_preset: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
