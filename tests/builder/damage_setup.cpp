// Makes one damaged setup program for the end-to-end scenarios.
//   damage_setup CASE INTACT OUT      (damage_setup --list: the cases)
//   damage_setup --one-pixel IMAGE INTACT OUT
//                                     image entry IMAGE cut to one white
//                                     pixel, a tile that mksetup refuses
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
    const bool onePixel = argc == 5 && std::string(argv[1]) == "--one-pixel";
    if (argc != 4 && !onePixel) {
        std::fprintf(stderr, "usage: damage_setup CASE INTACT OUT | --one-pixel IMAGE INTACT OUT | --list\n");
        return 2;
    }
    const char* intact = argv[argc - 2];
    const std::string output = argv[argc - 1];
    try {
        std::ifstream in(intact, std::ios::binary);
        if (!in) throw std::runtime_error(std::string(intact) + ": cannot read");
        const Bytes setup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Bytes damaged = onePixel ? WithOnePixelImage(argv[2], setup, output + ".scratch")
                                       : MakeDamaged(argv[1], setup, output + ".scratch");
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        if (!out) throw std::runtime_error(output + ": cannot write");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "damage_setup: %s\n", e.what());
        return 1;
    }
    return 0;
}
