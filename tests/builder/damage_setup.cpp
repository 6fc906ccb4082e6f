// Makes one damaged setup program for the end-to-end scenarios.
//   damage_setup CASE INTACT OUT      (damage_setup --list: the cases)
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>

#include "damage_cases.h"

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const DamageCase& c : DamageCases) std::printf("%-20s %s\n", c.name, c.what);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: damage_setup CASE INTACT OUT | --list\n");
        return 2;
    }
    try {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) throw std::runtime_error(std::string(argv[2]) + ": cannot read");
        const Bytes setup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Bytes damaged = MakeDamaged(argv[1], setup, std::string(argv[3]) + ".scratch");
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        if (!out) throw std::runtime_error(std::string(argv[3]) + ": cannot write");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "damage_setup: %s\n", e.what());
        return 1;
    }
    return 0;
}
