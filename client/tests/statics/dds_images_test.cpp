/*
 * Builds small DDS files in memory, turns them into engine images and checks the pixels, sampler
 * and format that come out. Two helpers make the input, one the pixel bytes and the other the file
 * around them, so the expected bytes can be read directly from the test. Converted images go into
 * an ImageStore and are looked up by the returned handle; a refused input gives no handle and
 * leaves the store empty. The last test repeats failing conversions with a file name attached and
 * counts the warnings in a log capture.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <engine/log/log.hpp>
#include <yeln_fixture/dds.hpp>

#include "../catalog_fixture.hpp"
#include "statics/dds_images.hpp"

using namespace yeln_client::dds_images;
using engine::gpu::AddressMode;
using engine::gpu::FilterMode;
using engine::gpu::TextureFormat;

namespace {

// An uncompressed 32-bit DDS whose pixels decode to exactly these RGBA bytes.
std::vector<std::uint8_t> rgba_dds(std::uint32_t width, std::uint32_t height,
                                   std::vector<std::uint8_t> levels, std::uint32_t mips = 1) {
    // The masks put red in the lowest byte and alpha in the highest. Stored in little-endian
    // order, that gives the bytes R, G, B, A, so the decoder has nothing to reorder.
    auto header =
        yeln_fixture::rgb_header(width, height, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true);
    header.mip_count = mips;
    return yeln_fixture::dds_file(header, levels);
}

// The colour is the same for all pixels, so only alpha can make the results differ.
std::vector<std::uint8_t> pixels_with_alpha(std::initializer_list<std::uint8_t> alphas) {
    std::vector<std::uint8_t> out;
    for (const std::uint8_t a : alphas) out.insert(out.end(), {10, 20, 30, a});
    return out;
}

}  // namespace

TEST(DdsImages, AlphaClassFollowsTheAlphaValues) {
    // Values up to 10 count as fully transparent and those from 245 as fully opaque, so {10, 245,
    // 255, 255} is still a mask. One step inside, 11 or 244, is partly transparent, and a single
    // such pixel makes the texture Blend. Both limits are tested from either side; change them
    // together with these rows.
    const struct {
        std::initializer_list<std::uint8_t> alphas;
        TextureAlphaClass want;
    } cases[] = {
        {{255, 255, 255, 255}, TextureAlphaClass::Opaque}, {{0, 255, 0, 255}, TextureAlphaClass::Mask},
        {{255, 128, 255, 255}, TextureAlphaClass::Blend},  {{10, 245, 255, 255}, TextureAlphaClass::Mask},
        {{11, 255, 255, 255}, TextureAlphaClass::Blend},   {{255, 255, 255, 244}, TextureAlphaClass::Blend},
    };
    for (const auto& c : cases) {
        ImageStore images;
        const auto result =
            dds_to_engine_image_with_class(rgba_dds(2, 2, pixels_with_alpha(c.alphas)), images);
        ASSERT_TRUE(result);
        // The second alpha value is printed to help find the failing row.
        EXPECT_EQ(result->second, c.want) << static_cast<int>(*(c.alphas.begin() + 1));
    }
    // No pixels at all means no transparent one, so empty data is Opaque.
    EXPECT_EQ(classify_texture_alpha({}), TextureAlphaClass::Opaque);
}

TEST(DdsImages, LightCardClearsOnlyNearTransparentPixels) {
    ImageStore images;
    // The limit lies between alpha 2 and 3. The first pixel is cleared completely, colour
    // included, while the second has the same colour and stays as it is. The third has alpha 0 but
    // some colour left, which must go as well.
    const std::vector<std::uint8_t> px = {200, 100, 50, 2, 200, 100, 50, 3, 1, 2, 3, 0, 9, 9, 9, 255};
    const auto handle = dds_to_engine_light_card_image(rgba_dds(2, 2, px), images);
    ASSERT_TRUE(handle);
    const engine::Image* image = images.get(handle->id());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data,
              (std::vector<std::uint8_t>{0, 0, 0, 0, 200, 100, 50, 3, 0, 0, 0, 0, 9, 9, 9, 255}));
    EXPECT_EQ(image->sampler->address_mode_u, AddressMode::ClampToEdge);
    EXPECT_EQ(image->sampler->address_mode_v, AddressMode::ClampToEdge);
}

TEST(DdsImages, LegacyAddressModes) {
    // The values 3, 4 and 5 all end as ClampToEdge. The numbers 6 and 7 have no mode of their own
    // here and fall back to Repeat, as 0 does.
    const struct {
        std::uint32_t legacy;
        AddressMode want;
    } cases[] = {{0, AddressMode::Repeat},      {1, AddressMode::Repeat},      {2, AddressMode::MirrorRepeat},
                 {3, AddressMode::ClampToEdge}, {4, AddressMode::ClampToEdge}, {5, AddressMode::ClampToEdge},
                 {6, AddressMode::Repeat},      {7, AddressMode::Repeat}};
    for (const auto& c : cases) EXPECT_EQ(engine_address_mode(c.legacy), c.want) << c.legacy;

    ImageStore images;
    // The two modes differ, 3 for u and 2 for v, so swapped arguments would show up in the checks
    // below.
    const auto handle = dds_to_engine_image_addressed_with_format(rgba_dds(1, 1, pixels_with_alpha({255})),
                                                                  images, 3, 2, TextureFormat::Rgba8Unorm);
    ASSERT_TRUE(handle);
    const engine::Image& image = *images.get(handle->id());
    EXPECT_EQ(image.format, TextureFormat::Rgba8Unorm);
    EXPECT_EQ(image.sampler->address_mode_u, AddressMode::ClampToEdge);
    EXPECT_EQ(image.sampler->address_mode_v, AddressMode::MirrorRepeat);
    EXPECT_EQ(image.sampler->address_mode_w, AddressMode::ClampToEdge);
    EXPECT_EQ(image.sampler->mipmap_filter, FilterMode::Nearest);
    EXPECT_TRUE(image.sampler->label.empty());
    EXPECT_TRUE(image.render_world_only);
}

TEST(DdsImages, MipChainOnlyThroughTheMipmappedMember) {
    // 4×4, 2×2, 1×1 and 1×1 again: four levels.
    std::vector<std::uint8_t> levels;
    // The levels hold 16 + 4 + 1 + 1 = 22 texels, or 88 bytes. The header passed on the next line
    // announces four levels, so the data must cover the fourth one too.
    for (int texels = 16 + 4 + 1 + 1; texels > 0; --texels) levels.insert(levels.end(), {1, 2, 3, 255});
    const auto bytes = rgba_dds(4, 4, levels, 4);

    ImageStore images;
    const auto mipped = dds_to_engine_mipmapped_image_addressed_with_format(bytes, images, 1, 1,
                                                                            TextureFormat::Rgba8UnormSrgb);
    ASSERT_TRUE(mipped);
    const engine::Image& chain = *images.get(mipped->id());
    EXPECT_EQ(chain.mip_level_count, 4u);
    EXPECT_EQ(chain.data.size(), levels.size());
    EXPECT_EQ(chain.sampler->mipmap_filter, FilterMode::Linear);

    // The same bytes through the plain function give the first level alone: 16 texels of 4 bytes,
    // 64 of the 88. The other three levels are left out.
    const auto single = dds_to_engine_image(bytes, images);
    ASSERT_TRUE(single);
    const engine::Image& base = *images.get(single->id());
    EXPECT_EQ(base.mip_level_count, 1u);
    EXPECT_EQ(base.data.size(), 16u * 4);
    EXPECT_EQ(base.format, TextureFormat::Rgba8UnormSrgb);
    EXPECT_EQ(base.sampler->address_mode_u, AddressMode::Repeat);
}

TEST(DdsImages, BadBytesAndBadFormatsGiveNothing) {
    ImageStore images;
    const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'd', 'd', 's'};
    const auto good = rgba_dds(1, 1, pixels_with_alpha({255}));
    // The file has one pixel, so cutting the last byte leaves three of its four bytes. The header
    // is intact, and the input fails only for its missing data.
    const auto truncated = std::vector<std::uint8_t>(good.begin(), good.end() - 1);
    for (const auto& bytes : {junk, truncated}) {
        EXPECT_FALSE(dds_to_engine_image(bytes, images));
        EXPECT_FALSE(
            dds_to_engine_image_addressed_with_format(bytes, images, 1, 1, TextureFormat::Rgba8Unorm));
        EXPECT_FALSE(dds_to_engine_image_clamp_with_format(bytes, images, TextureFormat::Rgba8Unorm));
        EXPECT_FALSE(dds_to_engine_image_with_class(bytes, images));
        EXPECT_FALSE(dds_to_engine_light_card_image(bytes, images));
        EXPECT_FALSE(dds_to_engine_mipmapped_image_addressed_with_format(bytes, images, 1, 1,
                                                                         TextureFormat::Rgba8Unorm));
    }
    // A format whose texels are not the decoded RGBA bytes is refused.
    EXPECT_FALSE(dds_to_engine_image_clamp_with_format(good, images, TextureFormat::Rgba16Float));
    // Bgra8Unorm has the same four bytes a texel as the decoded data but another order, so a check
    // of the size alone would let it through with red and blue exchanged.
    EXPECT_FALSE(
        dds_to_engine_mipmapped_image_addressed_with_format(good, images, 1, 1, TextureFormat::Bgra8Unorm));
    // One store is shared by all the calls above, so this shows that none of them added an image
    // before failing.
    EXPECT_TRUE(images.is_empty());
}

TEST(DdsImages, ATextureThatDoesNotDecodeIsWarnedOncePerFile) {
    const auto fixture = yeln_client_test::catalog_of({{"MAP\\1.TXT", {'x'}}});
    const auto good = rgba_dds(1, 1, pixels_with_alpha({255}));
    // The header asks for 2147483647 by 2147483647 pixels, about 1.8e19 bytes at four each, while
    // four bytes follow. The size must be refused before memory is reserved for it, and arithmetic
    // in 32 bits could not hold it.
    const auto huge = yeln_fixture::dds_file(
        yeln_fixture::rgb_header(0x7FFFFFFF, 0x7FFFFFFF, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true),
        pixels_with_alpha({255}));
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
        {"MESH\\TEX\\GARBAGE.DDS", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'd', 's'}},
        {"MESH\\TEX\\HUGE.DDS", huge},
        {"MESH\\TEX\\SHORT.DDS", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
    };
    ImageStore images;
    // Must exist before the first conversion, since a file's warning comes once and would
    // otherwise be missed.
    engine::log::Capture capture;
    for (int frame = 0; frame < 3; ++frame) {
        for (const auto& [path, bytes] : cases) {
            // Holds a pointer to the catalog, so the fixture has to outlive these calls.
            const DdsSource from{&fixture.catalog, path};
            EXPECT_FALSE(dds_to_engine_image(bytes, images, from));
            EXPECT_FALSE(dds_to_engine_image_addressed_with_format(bytes, images, 1, 1, TextureFormat::Rgba8Unorm,
                                                                   from));
            EXPECT_FALSE(dds_to_engine_image_clamp_with_format(bytes, images, TextureFormat::Rgba8Unorm, from));
            EXPECT_FALSE(dds_to_engine_image_with_class(bytes, images, from));
            EXPECT_FALSE(dds_to_engine_light_card_image(bytes, images, from));
            EXPECT_FALSE(dds_to_engine_mipmapped_image_addressed_with_format(bytes, images, 1, 1,
                                                                             TextureFormat::Rgba8Unorm, from));
            // Read without naming its file, it is skipped quietly as before.
            EXPECT_FALSE(dds_to_engine_image(bytes, images));
        }
    }
    EXPECT_TRUE(images.is_empty());
    // Three files, six named calls and three rounds make 54 failures but only three records. The
    // warning is thus remembered per file, across the different functions and frames. The exact
    // total also shows that the calls without a source add nothing to the log.
    ASSERT_EQ(capture.records().size(), cases.size());
    for (const auto& [path, bytes] : cases)
        EXPECT_EQ(capture.count_containing("[ARCHIVE] " + path + " cannot be used and is skipped: "), 1u) << path;
}
