#include "cli/commands/qr_reader.h"

#include <gtest/gtest.h>
#include <zbar.h>

namespace cli::testing {

using namespace zbar;

// The modules of a drawing, light as true, rows of the quiet zone included. Fails the test on any
// character that is not one of the four the drawing uses.
std::vector<std::vector<bool>> read_drawing(const std::string& drawing) {
    std::vector<std::vector<bool>> rows;
    std::size_t start = 0;
    while (start <= drawing.size()) {
        std::size_t end = drawing.find('\n', start);
        if (end == std::string::npos) end = drawing.size();
        const std::string line = drawing.substr(start, end - start);
        std::vector<bool> top, bottom;
        for (std::size_t i = 0; i < line.size();) {
            if (line.compare(i, 3, "█") == 0) {
                top.push_back(true), bottom.push_back(true), i += 3;
            } else if (line.compare(i, 3, "▀") == 0) {
                top.push_back(true), bottom.push_back(false), i += 3;
            } else if (line.compare(i, 3, "▄") == 0) {
                top.push_back(false), bottom.push_back(true), i += 3;
            } else if (line[i] == ' ') {
                top.push_back(false), bottom.push_back(false), i += 1;
            } else {
                ADD_FAILURE() << "unexpected byte in the drawing at " << i;
                return {};
            }
        }
        rows.push_back(top);
        rows.push_back(bottom);
        start = end + 1;
    }
    return rows;
}

// What zbar reads from the modules, drawn 4 pixels a module, light white and dark black.
std::vector<std::string> scan(const std::vector<std::vector<bool>>& modules) {
    constexpr int scale = 4;
    const int height = static_cast<int>(modules.size()) * scale;
    const int width = static_cast<int>(modules.front().size()) * scale;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y * width + x)] = modules[y / scale][x / scale] ? 255 : 0;
        }
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);  // the bytes, no charset guess
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<std::string> found;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
        found.emplace_back(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

std::vector<std::string> scan_drawing(const std::string& drawing) {
    auto modules = read_drawing(drawing);
    if (modules.empty()) return {};
    if (modules.size() % 2 == 0 && modules.back() == std::vector<bool>(modules.back().size(), false)) {
        modules.pop_back();  // the bottom half of the last line covers no row
    }
    return scan(modules);
}

}  // namespace cli::testing
