// Reads an animated GIF back with giflib for the tests: the screen, the
// global palette, the looping extension, and each image composited over the
// ones before it as a viewer shows it, with its delay.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace test_gif {

// One picture per image, holding the whole canvas after that image was painted, not just its
// rectangle. The delay and disposal stay -1 when the image has no graphics control block.
struct Picture {
    std::vector<unsigned char> pixels;                 // width * height colour indices
    std::vector<std::array<unsigned char, 3>> palette; // the image's own, else the global one
    int delay_cs = -1;
    int disposal = -1;
    int left = 0, top = 0, width = 0, height = 0; // the image's rectangle
};

struct Animation {
    int width = 0;
    int height = 0;
    std::vector<std::array<unsigned char, 3>> palette;
    // Empty when the file has no looping extension, which keeps that case apart from a stored 0.
    std::optional<int> loop_count; // from NETSCAPE2.0; 0 is for ever
    std::vector<Picture> pictures;
    std::vector<std::string> comments; // comment blocks, wherever they stand
    int error = 0;
};

// A null map gives an empty palette, so a file without global colours needs no check by the
// caller.
inline std::vector<std::array<unsigned char, 3>> colours(const ColorMapObject* map) {
    std::vector<std::array<unsigned char, 3>> out;
    if (map == nullptr) return out;
    for (int i = 0; i < map->ColorCount; ++i)
        out.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return out;
}

// Decodes the whole file into memory, then copies what the tests need out of giflib's structures.
// A file that can't be opened or decoded gives nullopt, never a partial animation.
inline std::optional<Animation> read_file(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return std::nullopt;
    Animation a;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return std::nullopt;
    }
    a.width = gif->SWidth;
    a.height = gif->SHeight;
    a.palette = colours(gif->SColorMap);
    // Shared by the images in turn: what one leaves outside the next one's rectangle stays
    // visible. Index 0 fills whatever has not been painted yet.
    std::vector<unsigned char> canvas(static_cast<std::size_t>(a.width * a.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == COMMENT_EXT_FUNC_CODE)
                a.comments.emplace_back(reinterpret_cast<const char*>(block.Bytes),
                                        static_cast<std::size_t>(block.ByteCount));
            // This block carries only the name. The loop count sits in the block after it, so
            // there must be one more.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
                e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                // The count is stored low byte first: bytes 1, 44, 1 give 44 + 256 = 300.
                if (data.ByteCount == 3 && data.Bytes[0] == 1)
                    a.loop_count = data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
        GraphicsControlBlock control{};
        Picture p;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            p.delay_cs = control.DelayTime;
            p.disposal = control.DisposalMode;
        }
        const GifImageDesc& d = image.ImageDesc;
        p.left = d.Left;
        p.top = d.Top;
        p.width = d.Width;
        p.height = d.Height;
        // The raster is packed to the image's own width, the canvas to the screen's. On a screen
        // 10 wide, pixel (1, 0) of an image at left 2, top 3 lands at index 3 * 10 + 2 + 1 = 33.
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                canvas[static_cast<std::size_t>((d.Top + y) * a.width + d.Left + x)] =
                    image.RasterBits[y * d.Width + x];
        // A copy, since the next image paints on over the same canvas.
        p.pixels = canvas;
        p.palette = d.ColorMap != nullptr ? colours(d.ColorMap) : a.palette;
        a.pictures.push_back(std::move(p));
    }
    // giflib keeps extensions that follow the last image on the file itself, not on an image, so
    // the loop above does not see them.
    for (int e = 0; e < gif->ExtensionBlockCount; ++e) // after the last image
        if (gif->ExtensionBlocks[e].Function == COMMENT_EXT_FUNC_CODE)
            a.comments.emplace_back(reinterpret_cast<const char*>(gif->ExtensionBlocks[e].Bytes),
                                    static_cast<std::size_t>(gif->ExtensionBlocks[e].ByteCount));
    // This frees the images and colour maps, so everything returned has been copied out by now.
    DGifCloseFile(gif, &error);
    return a;
}

// A large animation read image by image, holding one picture: the delays,
// the comments and the picture the last image leaves.
struct Summary {
    int width = 0;
    int height = 0;
    std::vector<int> delays_cs; // one per image
    std::vector<std::string> comments;
    std::vector<unsigned char> last; // width * height colour indices
};

// Walks the records in file order and decodes each image over the one before, so memory does not
// grow by a picture per image. Any failed read clears ok, which ends the loops and gives nullopt
// after the file is closed.
inline std::optional<Summary> summarize(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return std::nullopt;
    Summary s;
    s.width = gif->SWidth;
    s.height = gif->SHeight;
    s.last.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    bool ok = true;
    // Left through the terminator record or a failed read.
    for (GifRecordType type{}; ok;) {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            ok = false;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageDesc(gif) != GIF_ERROR;
            const GifImageDesc& d = gif->Image;
            // Rows are decoded straight into their place in the picture, so pixels outside the
            // rectangle keep what earlier images left.
            for (int y = 0; ok && y < d.Height; ++y)
                ok = DGifGetLine(gif,
                                 s.last.data() + static_cast<std::size_t>(d.Top + y) * s.width +
                                     d.Left,
                                 d.Width) != GIF_ERROR;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            ok = DGifGetExtension(gif, &code, &block) != GIF_ERROR;
            std::string comment;
            // A null block marks the end of the extension. Otherwise block[0] is the length of the
            // data, which starts at block[1].
            while (ok && block != nullptr) {
                // The delay follows the flags byte, low byte first: 44 and 1 give 300 hundredths
                // of a second.
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
                    s.delays_cs.push_back(block[2] | block[3] << 8);
                // A sub-block holds at most 255 bytes, so a comment of 300 arrives as 255 and 45
                // and is joined here.
                if (code == COMMENT_EXT_FUNC_CODE)
                    comment.append(reinterpret_cast<const char*>(block + 1), block[0]);
                ok = DGifGetExtensionNext(gif, &block) != GIF_ERROR;
            }
            if (code == COMMENT_EXT_FUNC_CODE) s.comments.push_back(comment);
        } else if (type == TERMINATE_RECORD_TYPE) {
            break;
        }
    }
    DGifCloseFile(gif, &error);
    if (!ok) return std::nullopt;
    return s;
}

// The first six bytes of the file.
inline std::string signature(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    char head[7] = {};
    // A shorter file gives only the bytes it has, and one that can't be opened gives an empty
    // string.
    const std::size_t n = std::fread(head, 1, 6, f);
    std::fclose(f);
    return std::string(head, n);
}

} // namespace test_gif
