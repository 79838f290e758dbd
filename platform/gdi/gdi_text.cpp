// Fonts and text of the drawing layer. A font description (LOGFONTW) resolves, through
// fontconfig, to a primary face and the fallback faces that cover the scripts the
// program speaks; a line of text is ordered with FriBidi, split into runs of one face,
// direction and script, shaped with HarfBuzz and drawn from FreeType's glyph images.
// Advances are whole pixels, as the handset measures text. The test font replaces all of
// this with fixed metrics (platform/core/testing.h).

#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi_internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

namespace platform::gdi {

namespace {

// SetTestFont raises this when the test font goes on or off. Resolve compares it with the number
// stored in each Font, so fonts that were resolved earlier look up their instance again at their
// next use.
unsigned s_nFontGeneration = 1;
bool s_bTestFont = false;

// Tahoma comes with Debian's fonts-wine, outside fontconfig's folders. Its bold face has
// regular strokes on wide advances, so bold Tahoma is the regular face emboldened.
const char* const kAppFontFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
};
// Faces that cover what the primary face lacks: Greek, Cyrillic and Arabic, then Chinese
// and Korean.
const char* const kFallbackFamilies[] = { "DejaVu Sans", "WenQuanYi Micro Hei" };

// The em in pixels for a description whose height is 0.
constexpr int kDefaultEm = 12;

// An opened font file, shared by every size made from it. The measures are in font units, upem of
// them to the em, and turn into pixels only in MakeRealInstance. FontLibrary owns the object and
// never frees it, so plain pointers to it stay valid.
struct FaceFile {
    std::string path;
    int index { 0 };
    FT_Face ft { nullptr };
    hb_face_t* hb { nullptr };
    int upem { 2048 };
    int winAscent { 0 };
    int winDescent { 0 };
    int avgWidth { 0 };
    int maxWidth { 0 };
    int underlinePosition { 0 };
    int underlineThickness { 0 };
    // Open stores just 400 or 700 here, which is all SizeOf needs to decide whether to embolden.
    int weight { 400 };
    bool italic { false };
};

// A drawn glyph image with one coverage byte per pixel and rows packed without padding. left
// counts from the pen position, top upwards from the baseline to the first row. An empty coverage
// means there is nothing to draw.
struct Glyph {
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    std::vector<uint8_t> coverage;
};

// A face at one pixel size and in one style. Several of these share the FT_Face of their file, and
// each has its own FT_Size that must be active before FreeType loads a glyph for it. The glyph
// images depend on the size and style, hence a cache in each object.
struct FaceSize {
    FaceFile* file { nullptr };
    int ppem { 0 };
    bool synthBold { false };
    bool synthItalic { false };
    bool mono { false };
    FT_Size size { nullptr };
    hb_font_t* hb { nullptr };
    int boldExtra { 0 }; // pixels added to each advance by synthetic emboldening
    std::unordered_map<uint32_t, Glyph> glyphs;

    bool Covers(char32_t c) const
    {
        // Glyph 0 is the font's picture for a missing character, so it counts as not covered.
        hb_codepoint_t g = 0;
        return hb_font_get_nominal_glyph(hb, c, &g) && g != 0;
    }
    const Glyph& GetGlyph(uint32_t id);
};

// Turns 1/64 pixels into whole pixels, with halves going up: 96 gives 2, 31 gives 0, -32 gives 0
// and -33 gives -1. The floor keeps the rounding the same on both sides of zero, where a cast
// would cut towards it.
int Round26(hb_position_t v)
{
    return static_cast<int>(std::floor((v + 32) / 64.0));
}

const Glyph& FaceSize::GetGlyph(uint32_t id)
{
    auto it = glyphs.find(id);
    if (it != glyphs.end())
        return it->second;
    // The entry exists before the glyph is loaded, so a glyph that fails stays in the cache as an
    // empty image and is not tried again. References into an unordered_map survive later
    // insertions, so a returned Glyph stays valid while others are added.
    Glyph& g = glyphs[id];
    FT_Face face = file->ft;
    // Another FaceSize of the same file may have been used last; without this the glyph would be
    // loaded at that one's size.
    if (FT_Activate_Size(size) != 0)
        return g;
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(face, id, flags) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthItalic) {
            // Moves each point right by 0x366A / 0x10000, about 0.21, of its height: a point 10
            // pixels above the baseline shifts by about 2 pixels, one on the baseline stays.
            FT_Matrix shear { 0x10000, 0x0366A, 0, 0x10000 };
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // Outline coordinates are in 1/64 pixels, hence the factor. This changes just the picture;
        // LayoutShaped adds the same boldExtra to the advance so that the thicker glyphs do not
        // run into each other.
        if (synthBold)
            FT_Outline_Embolden(&slot->outline, boldExtra * 64);
    }
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // FreeType's rows are pitch bytes apart, which need not equal the width, while coverage is
        // packed tightly.
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            // A mono bitmap holds eight pixels to a byte, the leftmost in the highest bit: x = 10
            // reads byte 1, bit 5. A set bit becomes 255, so BlendMask can treat both kinds of
            // bitmap alike.
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                             : src[x];
            g.coverage[static_cast<size_t>(y) * g.width + x] = v;
        }
    }
    return g;
}

// Declared ahead because the exit handler in the constructor calls Library(), which is defined
// after the class.
class FontLibrary;
FontLibrary& Library();

// Finds, opens and keeps fonts. A request goes from Match or CoveringFace through FromPattern to
// Open, and Size then makes a face usable at a pixel size. Each step has its own cache. The class
// takes no lock for its lookups; the text functions that reach it hold Mutex().
class FontLibrary {
public:
    FontLibrary()
    {
        FT_Init_FreeType(&m_ft);
        m_fc = FcInitLoadConfigAndFonts();
        for (const char* file : kAppFontFiles)
            FcConfigAppFontAddFile(m_fc, reinterpret_cast<const FcChar8*>(file));
        // fontconfig keeps its data where a leak checker cannot follow it; hand it back at
        // exit. Faces already open stay usable; a later match finds nothing.
        std::atexit([] {
            std::lock_guard lock(Mutex());
            FontLibrary& library = Library();
            if (library.m_fc)
                FcConfigDestroy(library.m_fc);
            // FromPattern tests this pointer, so a lookup after the handler has run returns null
            // instead of using the destroyed configuration.
            library.m_fc = nullptr;
            FcFini();
        });
    }

    // The face fontconfig picks for the family, weight and slant; null when none.
    FaceFile* Match(const std::string& family, int weight, bool italic)
    {
        std::string key = family + '\n' + std::to_string(weight) + (italic ? "i" : "r");
        auto it = m_matches.find(key);
        if (it != m_matches.end())
            return it->second;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // fontconfig has a weight scale of its own, on which regular is 80 and not 400, so the
        // value must be converted. Open receives its weight on that scale too.
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // The 0 asks for no particular character. fontconfig returns the nearest font, not just an
        // exact one, so a family that is not installed usually still gives a face.
        FaceFile* result = FromPattern(pattern, 0);
        FcPatternDestroy(pattern);
        // A null result is stored as well, so a failed search is not repeated.
        m_matches[key] = result;
        return result;
    }

    // A face that has the character, for characters no listed face covers.
    FaceFile* CoveringFace(char32_t c)
    {
        auto it = m_byChar.find(c);
        if (it != m_byChar.end())
            return it->second;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        // Passing the character makes FromPattern reject a nearest match that lacks it. The null
        // that results is remembered for this character, and FaceFor then falls back to the
        // primary face.
        FaceFile* result = FromPattern(pattern, c);
        FcCharSetDestroy(set);
        FcPatternDestroy(pattern);
        m_byChar[c] = result;
        return result;
    }

    // Returns the one FaceSize for this file, size and style, creating it on first use. Each part
    // of the style belongs in the key, because each changes the glyph images held by the object.
    // Returns null, without remembering it, when FreeType cannot make the size.
    FaceSize* Size(FaceFile* file, int ppem, bool bold, bool italic, bool mono)
    {
        std::string key = file->path + '\n' + std::to_string(file->index) + '/' + std::to_string(ppem)
            + (bold ? "b" : "") + (italic ? "i" : "") + (mono ? "m" : "");
        auto it = m_sizes.find(key);
        if (it != m_sizes.end())
            return it->second.get();
        auto size = std::make_unique<FaceSize>();
        size->file = file;
        size->ppem = ppem;
        size->synthBold = bold;
        size->synthItalic = italic;
        size->mono = mono;
        size->boldExtra = bold ? std::max(1, ppem / 24) : 0;
        if (FT_New_Size(file->ft, &size->size) != 0)
            return nullptr;
        // A new size is not active by itself, and FT_Set_Pixel_Sizes changes the active one.
        // Without this line it would resize whichever FaceSize was used before.
        FT_Activate_Size(size->size);
        FT_Set_Pixel_Sizes(file->ft, 0, static_cast<FT_UInt>(ppem));
        size->hb = hb_font_create(file->hb);
        // With this scale HarfBuzz reports positions in 1/64 pixels, as Round26 expects. At ppem
        // 12 the scale is 768, so an advance of half an em comes out as 384, which is 6 pixels.
        hb_font_set_scale(size->hb, ppem * 64, ppem * 64);
        hb_font_set_ppem(size->hb, static_cast<unsigned>(ppem), static_cast<unsigned>(ppem));
        FaceSize* raw = size.get();
        m_sizes.emplace(key, std::move(size));
        return raw;
    }

private:
    FaceFile* FromPattern(FcPattern* pattern, char32_t mustHave)
    {
        if (!m_fc)
            return nullptr;
        // fontconfig needs both substitutions before a match: the first applies the
        // configuration's rules, the second fills in properties the pattern leaves open.
        FcConfigSubstitute(m_fc, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(m_fc, pattern, &result);
        FaceFile* face = nullptr;
        if (match) {
            FcChar8* file = nullptr;
            // These values stand when the match does not state the property.
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcCharSet* set = nullptr;
            FcPatternGetString(match, FC_FILE, 0, &file);
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            bool covers = !mustHave
                || (FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch && FcCharSetHasChar(set, mustHave));
            // The file name belongs to the match, so Open, which copies it, has to run before the
            // match is destroyed.
            if (file && covers)
                face = Open(reinterpret_cast<const char*>(file), index, weight, slant != FC_SLANT_ROMAN);
            FcPatternDestroy(match);
        }
        return face;
    }

    // Opens a face once per path and index. Different families that lead to the same file get the
    // same pointer, which MakeRealInstance relies on when it leaves out fallbacks equal to the
    // primary face. A file that cannot be opened is remembered as null.
    FaceFile* Open(const std::string& path, int index, int fcWeight, bool italic)
    {
        std::string key = path + '\n' + std::to_string(index);
        auto it = m_files.find(key);
        if (it != m_files.end())
            return it->second.get();
        auto file = std::make_unique<FaceFile>();
        if (FT_New_Face(m_ft, path.c_str(), index, &file->ft) != 0) {
            m_files[key] = nullptr;
            return nullptr;
        }
        hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
        // FreeType draws and HarfBuzz shapes from the same file and index, so the glyph numbers of
        // one are valid for the other. The face holds its own reference to the blob, which may
        // therefore be released straight away.
        file->hb = hb_face_create(blob, static_cast<unsigned>(index));
        hb_blob_destroy(blob);
        FT_Face f = file->ft;
        file->path = path;
        file->index = index;
        // Faces without a scalable outline can report 0 here; MakeRealInstance divides by this
        // value.
        file->upem = f->units_per_EM ? f->units_per_EM : 2048;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        // The Windows measures of the OS/2 table come first. Without them the face's own ascender
        // and descender serve; FreeType gives the descender as a negative number below the
        // baseline, so its sign is turned to match usWinDescent.
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            file->winAscent = os2->usWinAscent;
            file->winDescent = os2->usWinDescent;
            file->avgWidth = os2->xAvgCharWidth;
        } else {
            file->winAscent = f->ascender;
            file->winDescent = -f->descender;
            file->avgWidth = file->upem / 2;
        }
        file->maxWidth = static_cast<int>(f->bbox.xMax - f->bbox.xMin);
        file->underlinePosition = f->underline_position;
        file->underlineThickness = f->underline_thickness;
        // Semi-bold and heavier count as bold already, so SizeOf does not embolden such a face a
        // second time.
        file->weight = fcWeight >= FC_WEIGHT_DEMIBOLD ? 700 : 400;
        file->italic = italic;
        FaceFile* raw = file.get();
        m_files[key] = std::move(file);
        return raw;
    }

    FT_Library m_ft { nullptr };
    FcConfig* m_fc { nullptr };
    std::unordered_map<std::string, std::unique_ptr<FaceFile>> m_files;
    std::unordered_map<std::string, FaceFile*> m_matches;
    // Holds null for a character that no font was found for.
    std::unordered_map<char32_t, FaceFile*> m_byChar;
    std::unordered_map<std::string, std::unique_ptr<FaceSize>> m_sizes;
};

// Lives until the process ends: fonts may be used by other statics' destructors.
FontLibrary& Library()
{
    static FontLibrary* library = new FontLibrary;
    return *library;
}

struct PlacedGlyph {
    FaceSize* face { nullptr }; // null: a box of the test font
    uint32_t glyph { 0 };
    int x { 0 }; // from the start of the line
    int y { 0 }; // downwards from the baseline
    int advance { 0 };
    int cluster { 0 }; // first UTF-16 unit of the text it shows
};

struct LineLayout {
    std::vector<PlacedGlyph> glyphs; // in visual order
    // Each cluster's whole advance stands at the unit where the cluster starts, and its other
    // units, such as a low surrogate, hold 0. The entries add up to width, so callers can measure
    // a piece of the text by summing them.
    std::vector<int> advances; // per UTF-16 unit, logical order
    int width { 0 };
};

// Auto leaves the direction to FriBidi, which takes it from the text itself.
enum class BaseDirection { Auto, LeftToRight, RightToLeft };

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The code point that starts at unit i of the text; i moves on to its last unit.
char32_t TakeCodePoint(std::u16string_view text, size_t& i)
{
    // A surrogate without its partner is returned as it stands and uses one unit. The pair D83D
    // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600 and leaves i on the second unit, so the
    // caller's own ++i moves past it.
    char32_t c = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    return c;
}

// Whether the test font draws a box for this unit. Spaces, controls and zero-width marks get none;
// of a surrogate pair the high half gets the box and the low half is passed over.
bool Inks(char16_t c)
{
    return c > 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0xA0) && c != 0x3000 && !IsLowSurrogate(c)
        && !(c >= 0x2000 && c <= 0x200F) && c != 0xFEFF;
}

} // namespace

// A font description turned into faces and measures. Every Font whose description gives the same
// key shares one instance, so nothing that belongs to a single Font may be stored here. Layout is
// the way in for measuring and drawing; for real fonts it picks a face per character through
// FaceFor.
class FontInstance {
public:
    bool m_bTest { false };
    int m_nEm { kDefaultEm };
    TEXTMETRICW m_tm {};
    bool m_bUnderline { false };
    int m_nUnderlineOffset { 1 }; // below the baseline
    int m_nUnderlineThickness { 1 };
    // Empty for the test font. A real instance has at least the primary face, which FaceFor needs
    // as its last resort.
    std::vector<FaceSize*> m_chain; // primary face first
    int m_nWeight { 400 };
    bool m_bItalic { false };
    bool m_bMono { false };

    FaceSize* FaceFor(char32_t c)
    {
        // The order of the chain is the order of preference. A character that none of these faces
        // has is looked up once through CoveringFace, and the result, null included, is kept in
        // m_extra.
        for (FaceSize* face : m_chain)
            if (face->Covers(c))
                return face;
        auto it = m_extra.find(c);
        if (it != m_extra.end())
            return it->second;
        FaceSize* found = nullptr;
        if (FaceFile* file = Library().CoveringFace(c))
            found = SizeOf(file);
        m_extra[c] = found;
        // When no face has the character, the primary one is used and shows its picture for a
        // missing glyph, so the caller never gets null.
        return found ? found : m_chain.front();
    }

    FaceSize* SizeOf(FaceFile* file)
    {
        // A style is imitated only where the file lacks it: weight 700 on a regular file is
        // emboldened, on a bold file it is not. The test is made per file, so one instance can mix
        // real and imitated bold.
        bool bold = m_nWeight >= 600 && file->weight < 600;
        bool italic = m_bItalic && !file->italic;
        return Library().Size(file, m_nEm, bold, italic, m_bMono);
    }

    // The layout stays valid until the next TrimCache.
    const LineLayout& Layout(std::u16string_view text, BaseDirection direction);
    // Redrawn screens repeat their texts; a bounded cache keeps them shaped.
    void TrimCache()
    {
        // This drops all layouts at once, so it must not run while a caller still holds a
        // reference from Layout. Resolve calls it before it hands the instance out.
        if (m_cache.size() > 2048)
            m_cache.clear();
    }

private:
    LineLayout LayoutTest(std::u16string_view text) const;
    LineLayout LayoutShaped(std::u16string_view text, BaseDirection direction);

    std::unordered_map<char32_t, FaceSize*> m_extra;
    std::unordered_map<std::u16string, LineLayout> m_cache;
};

namespace {

// Holds the parts of a LOGFONTW that change an instance, and whether the test font is on.
// Strike-out and character set are left out, as they affect neither layout nor measures;
// GetTextMetricsW takes them from the Font.
struct InstanceKey {
    std::u16string face;
    LONG height;
    LONG weight;
    BYTE italic, underline, quality;
    bool test;
    bool operator<(const InstanceKey& o) const
    {
        return std::tie(face, height, weight, italic, underline, quality, test)
            < std::tie(o.face, o.height, o.weight, o.italic, o.underline, o.quality, o.test);
    }
};

// Nothing removes an entry, so an instance outlives the fonts that used it, and a font created
// again with the same description finds its shaped texts still there. The map is never destroyed,
// for the same reason as the library.
std::map<InstanceKey, std::shared_ptr<FontInstance>>& Instances()
{
    static auto* instances = new std::map<InstanceKey, std::shared_ptr<FontInstance>>;
    return *instances;
}

std::shared_ptr<FontInstance> MakeTestInstance(const LOGFONTW& lf)
{
    auto fi = std::make_shared<FontInstance>();
    fi->m_bTest = true;
    // A negative height is the em, a positive one the whole cell of em plus a quarter. Height 20
    // gives em 16, descent 4 and a cell of 20; height -12 gives em 12, descent 3 and a cell of 15.
    // A height of 1 would divide down to 0, hence the minimum below.
    int em = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 4 / 5 : kDefaultEm;
    em = std::max(em, 1);
    fi->m_nEm = em;
    TEXTMETRICW& tm = fi->m_tm;
    tm.tmAscent = em;
    tm.tmDescent = em / 4;
    tm.tmHeight = em + em / 4;
    tm.tmInternalLeading = em / 4;
    tm.tmAveCharWidth = em / 2;
    tm.tmMaxCharWidth = em / 2;
    fi->m_nUnderlineOffset = 0;
    return fi;
}

// Builds the measures and the face chain from installed fonts. Returns null when no primary face
// can be opened and sized; Resolve then uses the test metrics.
std::shared_ptr<FontInstance> MakeRealInstance(const LOGFONTW& lf)
{
    FontLibrary& library = Library();
    std::string family = platform::Utf16ToUtf8(std::u16string_view(lf.lfFaceName, wcslen(lf.lfFaceName)));
    if (family.empty())
        family = "Tahoma";
    int weight = lf.lfWeight > 0 ? lf.lfWeight : 400;
    bool italic = lf.lfItalic != 0;
    FaceFile* primary = library.Match(family, weight, italic);
    if (!primary)
        primary = library.Match("DejaVu Sans", weight, italic);
    if (!primary)
        return nullptr;
    auto fi = std::make_shared<FontInstance>();
    fi->m_nWeight = weight;
    fi->m_bItalic = italic;
    fi->m_bMono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // A negative height asks for the em, a positive one for the cell (ascent + descent).
    double cell = primary->winAscent + primary->winDescent;
    // Pixels per font unit. With upem 2000, ascent 2000 and descent 500, height 20 gives 20 / 2500
    // = 0.008 and an em of 16, while height -20 gives 0.01, an em of 20 and a cell of 25.
    double scale;
    if (lf.lfHeight < 0)
        scale = static_cast<double>(-lf.lfHeight) / primary->upem;
    else if (lf.lfHeight > 0)
        scale = lf.lfHeight / cell;
    else
        scale = static_cast<double>(kDefaultEm) / primary->upem;
    fi->m_nEm = std::max(1, static_cast<int>(std::lround(primary->upem * scale)));
    TEXTMETRICW& tm = fi->m_tm;
    tm.tmAscent = static_cast<LONG>(std::lround(primary->winAscent * scale));
    tm.tmDescent = static_cast<LONG>(std::lround(primary->winDescent * scale));
    // Ascent and descent are rounded separately and then added, so that the parts always make up
    // the height. The sum can miss the requested cell by a pixel: 15.5 and 4.5 become 16 and 5.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - fi->m_nEm);
    tm.tmAveCharWidth = static_cast<LONG>(std::lround(primary->avgWidth * scale));
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(primary->maxWidth * scale));
    // FreeType gives the position as negative below the baseline; here it counts downwards. The
    // minimum of 1 keeps the line visible and off the baseline at small sizes.
    fi->m_nUnderlineOffset = std::max(1, static_cast<int>(std::lround(-primary->underlinePosition * scale)));
    fi->m_nUnderlineThickness = std::max(1, static_cast<int>(std::lround(primary->underlineThickness * scale)));
    if (FaceSize* size = fi->SizeOf(primary))
        fi->m_chain.push_back(size);
    else
        return nullptr;
    // A fallback can resolve to the primary's own file, and trying the same face twice would find
    // nothing new. A fallback that is missing is left out without failing the font.
    for (const char* name : kFallbackFamilies)
        if (FaceFile* file = library.Match(name, weight, italic); file && file != primary)
            if (FaceSize* size = fi->SizeOf(file))
                fi->m_chain.push_back(size);
    return fi;
}

} // namespace

namespace {

// Gives the instance for a font, from the Font itself while its generation is current, otherwise
// from the shared map. Callers must hold Mutex(), since the font, the map and the library all
// change here.
std::shared_ptr<FontInstance> Resolve(Font* font)
{
    if (font->m_instance && font->m_nGeneration == s_nFontGeneration)
        return font->m_instance;
    const LOGFONTW& lf = font->m_logFont;
    InstanceKey key { std::u16string(lf.lfFaceName, wcslen(lf.lfFaceName)), lf.lfHeight, lf.lfWeight, lf.lfItalic,
        lf.lfUnderline, lf.lfQuality, s_bTestFont };
    // Face names that differ just in case share one instance.
    for (char16_t& c : key.face)
        c = WideToLower(c);
    auto& instances = Instances();
    auto it = instances.find(key);
    std::shared_ptr<FontInstance> instance;
    if (it != instances.end()) {
        instance = it->second;
    } else {
        instance = s_bTestFont ? MakeTestInstance(lf) : MakeRealInstance(lf);
        if (!instance)
            instance = MakeTestInstance(lf); // no font at all on this machine: still measure
        instance->m_bUnderline = lf.lfUnderline != 0;
        instances[key] = instance;
    }
    font->m_instance = instance;
    font->m_nGeneration = s_nFontGeneration;
    instance->TrimCache();
    return instance;
}

} // namespace

void ReleaseFont(Font* font)
{
    // Gives up this font's share only; the map of instances still holds the object.
    font->m_instance.reset();
}

// Each character is half an em wide, whatever it is. With em 12, "a b" gets advances 6, 6, 6,
// boxes at x 0 and 12, and width 18. The null face tells DrawLine to draw a box.
LineLayout FontInstance::LayoutTest(std::u16string_view text) const
{
    LineLayout out;
    out.advances.assign(text.size(), 0);
    int advance = m_nEm / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLowSurrogate(text[i]))
            continue;
        out.advances[i] = advance;
        if (Inks(text[i]))
            out.glyphs.push_back({ nullptr, 1, out.width, 0, advance, static_cast<int>(i) });
        out.width += advance;
    }
    return out;
}

const LineLayout& FontInstance::Layout(std::u16string_view text, BaseDirection direction)
{
    std::u16string key;
    key.reserve(text.size() + 1);
    // The same text can come out in another order under another base direction, so the direction
    // is part of the key.
    key.push_back(static_cast<char16_t>(direction));
    key.append(text);
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    LineLayout layout = m_bTest ? LayoutTest(text) : LayoutShaped(text, direction);
    return m_cache.emplace(std::move(key), std::move(layout)).first->second;
}

// Works in stages: code points, bidi levels, scripts, faces, runs, shaping, and finally the visual
// order. The per-character vectors all have one entry per code point, while advances and clusters
// count UTF-16 units; starts links the two.
LineLayout FontInstance::LayoutShaped(std::u16string_view text, BaseDirection direction)
{
    LineLayout out;
    out.advances.assign(text.size(), 0);
    if (text.empty())
        return out;

    // Code points, each with the UTF-16 unit it starts at.
    std::vector<FriBidiChar> cps;
    std::vector<int> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        // The start must be noted first, because TakeCodePoint moves i on.
        starts.push_back(static_cast<int>(i));
        cps.push_back(TakeCodePoint(text, i));
    }
    auto n = static_cast<FriBidiStrIndex>(cps.size());

    std::vector<FriBidiCharType> types(cps.size());
    std::vector<FriBidiBracketType> brackets(cps.size());
    std::vector<FriBidiLevel> levels(cps.size(), 0);
    fribidi_get_bidi_types(cps.data(), n, types.data());
    fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
    FriBidiParType base = direction == BaseDirection::RightToLeft ? FRIBIDI_PAR_RTL
        : direction == BaseDirection::LeftToRight                 ? FRIBIDI_PAR_LTR
                                                                  : FRIBIDI_PAR_ON;
    // An odd level means right to left. If FriBidi fails, the line is set from left to right
    // throughout.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), 0);

    // Scripts: neutral characters take the script of what precedes them (or follows, at
    // the start).
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(cps.size(), HB_SCRIPT_INVALID);
    std::vector<bool> neutral(cps.size(), false);
    hb_script_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < cps.size(); ++i) {
        hb_script_t s = hb_unicode_script(unicode, cps[i]);
        neutral[i] = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
        if (!neutral[i])
            last = s;
        // At the start of a line there is no script to take over yet, so the entry stays invalid
        // until the loop below fills in the first real one. In "12 abc" the digits and the space
        // become Latin; a line of digits alone stays common.
        scripts[i] = neutral[i] ? last : s;
    }
    hb_script_t first = HB_SCRIPT_COMMON;
    for (hb_script_t s : scripts)
        if (s != HB_SCRIPT_INVALID) {
            first = s;
            break;
        }
    for (hb_script_t& s : scripts)
        if (s == HB_SCRIPT_INVALID)
            s = first;

    // Faces: neutral characters and marks stay with the face before them when it has them.
    std::vector<FaceSize*> faces(cps.size());
    FaceSize* current = nullptr;
    for (size_t i = 0; i < cps.size(); ++i) {
        // Going back to the chain for each space or comma could pick another face and cut the run
        // there. A mark also has to be shaped in the same run as its base letter to be placed on
        // it.
        if (current && neutral[i] && current->Covers(cps[i]))
            faces[i] = current;
        else
            faces[i] = current = FaceFor(cps[i]);
    }

    struct Run {
        size_t begin, end; // code points
        FriBidiLevel level;
        std::vector<PlacedGlyph> glyphs;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < cps.size(); ++i) {
        // A shaping call takes one face, one direction and one script, so a change in any of them
        // starts a new run.
        if (runs.empty() || levels[i] != runs.back().level || faces[i] != faces[runs.back().begin]
            || scripts[i] != scripts[runs.back().begin])
            runs.push_back({ i, i + 1, levels[i], {} });
        else
            runs.back().end = i + 1;
    }

    // One buffer serves every call, which works because callers hold Mutex().
    static hb_buffer_t* buffer = hb_buffer_create();
    // The value 0 turns kerning and standard ligatures off over the whole run, so that
    // neighbouring letters keep their own advances.
    static const hb_feature_t features[] = {
        { HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END },
        { HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END },
    };
    for (Run& run : runs) {
        FaceSize* face = faces[run.begin];
        int from = starts[run.begin];
        int to = run.end < cps.size() ? starts[run.end] : static_cast<int>(text.size());
        hb_buffer_clear_contents(buffer);
        // The whole text is passed, with the run marked inside it, so that HarfBuzz sees the
        // neighbours: Arabic letters join according to them even across a run border. The clusters
        // it returns then count from the start of the text and index advances directly.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
            static_cast<unsigned>(from), to - from);
        hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, scripts[run.begin]);
        hb_buffer_set_language(buffer, hb_language_get_default());
        hb_shape(face->hb, buffer, features, 2);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        // HarfBuzz returns a right-to-left run from left to right as displayed, so glyphs need no
        // turning inside a run; only the runs are reordered later.
        for (unsigned g = 0; g < count; ++g) {
            int advance = Round26(pos[g].x_advance);
            // Marks with no advance of their own must not gain one, or emboldening would push the
            // following letters away.
            if (advance > 0)
                advance += face->boldExtra;
            int cluster = static_cast<int>(info[g].cluster);
            // Several glyphs can belong to one cluster, so their advances are added up.
            if (cluster >= 0 && cluster < static_cast<int>(text.size()))
                out.advances[cluster] += advance;
            // HarfBuzz counts y upwards, PlacedGlyph downwards. The x stored here is just the
            // glyph's offset; the pen position is added once the order of the runs is known.
            run.glyphs.push_back(
                { face, info[g].codepoint, Round26(pos[g].x_offset), -Round26(pos[g].y_offset), advance, cluster });
        }
    }

    // Visual order: from the highest level down to the lowest odd one, reverse every
    // stretch of runs at that level or above. The level type is signed: a line without
    // an odd level starts above every level and reverses nothing.
    FriBidiLevel maxLevel = 0, minOdd = std::numeric_limits<FriBidiLevel>::max();
    for (const Run& run : runs) {
        maxLevel = std::max(maxLevel, run.level);
        if (run.level & 1)
            minOdd = std::min(minOdd, run.level);
    }
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // For runs A to E at levels 0, 1, 2, 1, 0, level 2 turns C alone and changes nothing, then
    // level 1 turns B C D into D C B, so the line reads A D C B E.
    for (int level = maxLevel; level >= minOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }
    for (size_t index : order)
        for (PlacedGlyph glyph : runs[index].glyphs) {
            glyph.x += out.width;
            out.width += glyph.advance;
            out.glyphs.push_back(glyph);
        }
    return out;
}

namespace {

// Draws a laid-out line with its top-left corner at (x, y) in surface coordinates.
void DrawLine(DC* dc, const std::vector<RECT>& clip, FontInstance& font, const LineLayout& line, int x, int y)
{
    // Callers check that the context has a surface before they draw.
    const Surface& surface = *dc->m_surface;
    // Layouts count from the baseline: with y 100 and an ascent of 12 it lies at 112.
    int baseline = y + font.m_tm.tmAscent;
    for (const PlacedGlyph& g : line.glyphs) {
        if (!g.face) {
            // The box is an em high and one pixel narrower than its advance, which leaves a gap
            // between neighbouring characters.
            FillRects(surface, clip, RECT { x + g.x, baseline - font.m_nEm, x + g.x + g.advance - 1, baseline },
                dc->m_textColor);
            continue;
        }
        const Glyph& image = g.face->GetGlyph(g.glyph);
        // A space has no image, and neither has a glyph that could not be loaded; the advance
        // already sits in the next glyph's x.
        if (image.coverage.empty())
            continue;
        BlendMask(surface, clip, x + g.x + image.left, baseline + g.y - image.top, image.width, image.height,
            image.coverage.data(), image.width, dc->m_textColor);
    }
    // This underline belongs to the font and runs under the whole line. The one for a prefix mark
    // is drawn by DrawTextW.
    if (font.m_bUnderline && line.width > 0) {
        int top = baseline + font.m_nUnderlineOffset;
        RECT bar { x, top, x + line.width, top + font.m_nUnderlineThickness };
        FillRects(surface, clip, bar, dc->m_textColor);
    }
}

std::vector<RECT> ClipTo(const std::vector<RECT>& clip, const RECT& rect)
{
    // Leaves out pieces without area, so a rectangle outside the clip gives an empty list and
    // nothing is drawn.
    std::vector<RECT> out;
    for (const RECT& c : clip) {
        RECT r = Intersect(c, rect);
        if (!IsEmptyRect(r))
            out.push_back(r);
    }
    return out;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000;
}

bool IsCjk(char16_t c)
{
    // A high surrogate counts as well, so any character above 0xFFFF can have a line break before
    // it, as an ideograph can.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || IsHighSurrogate(c);
}

// Closing marks that must not begin a line, opening ones that must not end one.
bool NoBreakBefore(char16_t c)
{
    return std::u16string_view(u"、。，．：；？！）」』】》〉〕］｝ー・)]}!?,.:;").find(c) != std::u16string_view::npos;
}

bool NoBreakAfter(char16_t c)
{
    return std::u16string_view(u"（「『【《〈〔［｛([{").find(c) != std::u16string_view::npos;
}

// Whether a line may end just before unit i: after spaces, and between CJK characters.
bool IsBreak(std::u16string_view s, size_t i)
{
    // The ends of the text are no break, and a surrogate pair is never split. In "a b" the only
    // break is at 2, after the space. Between two ideographs there is one, but not before a full
    // stop or after an opening bracket. One CJK neighbour is enough, so a Latin word may end right
    // before an ideograph.
    if (i == 0 || i >= s.size() || IsLowSurrogate(s[i]))
        return false;
    char16_t before = s[i - 1], at = s[i];
    if (IsSpace(at))
        return false;
    if (IsSpace(before))
        return true;
    return (IsCjk(before) || IsCjk(at)) && !NoBreakBefore(at) && !NoBreakAfter(before);
}

struct TextLine {
    std::u16string text;
    const LineLayout* layout { nullptr };
};

// Splits a paragraph into lines no wider than width where it can; a word wider than the
// line stays whole, as the handset's DrawText does.
void Wrap(std::u16string_view paragraph, const std::vector<int>& advances, int width, std::vector<std::u16string>& lines)
{
    size_t start = 0, len = paragraph.size();
    // An empty paragraph still gives a line, so that blank lines keep their height.
    if (len == 0) {
        lines.emplace_back();
        return;
    }
    while (start < len) {
        int w = 0;
        size_t lastBreak = std::u16string_view::npos, i = start;
        // Measures with the advances of the unbroken paragraph. At 10 pixels a unit and width 40,
        // "ab cd ef" overflows at the d, goes back to the break at 3 and gives "ab", then "cd" and
        // "ef".
        for (; i < len; ++i) {
            if (i > start && IsBreak(paragraph, i))
                lastBreak = i;
            w += advances[i];
            // A space never overflows, since spaces at a break are dropped from the line anyway.
            if (!IsSpace(paragraph[i]) && w > width)
                break;
        }
        if (i == len) {
            lines.emplace_back(paragraph.substr(start));
            break;
        }
        size_t end = lastBreak;
        // The first word alone is too wide, so the line runs on to the next break or the end.
        // Either way end lies beyond start, which keeps the outer loop moving.
        if (end == std::u16string_view::npos) {
            end = i + 1;
            while (end < len && !IsBreak(paragraph, end))
                ++end;
        }
        std::u16string_view line = paragraph.substr(start, end - start);
        while (!line.empty() && IsSpace(line.back()))
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end;
        // Spaces around a break belong to neither line, so the next one starts with a visible
        // character. The last line of a paragraph keeps its trailing spaces.
        while (start < len && IsSpace(paragraph[start]))
            ++start;
    }
}

BaseDirection ParagraphDirection(std::u16string_view text)
{
    // The first letter decides; digits, spaces and punctuation before it do not. DrawTextW asks
    // this of the whole paragraph, so that its wrapped lines all run the same way.
    for (size_t i = 0; i < text.size(); ++i) {
        FriBidiCharType type = fribidi_get_bidi_type(TakeCodePoint(text, i));
        if (FRIBIDI_IS_LETTER(type))
            return FRIBIDI_IS_RTL(type) ? BaseDirection::RightToLeft : BaseDirection::LeftToRight;
    }
    return BaseDirection::LeftToRight;
}

// Removes the '&' prefix marks ("&&" is one '&'); returns the unit to underline or -1.
int StripPrefixes(std::u16string& text)
{
    std::u16string out;
    int underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            // The index counts in the stripped text. "&Open" gives "Open" and 0, "A&&B" gives
            // "A&B" and -1. With several marks the last one wins, and a lone '&' at the end is
            // dropped.
            if (text[i] != u'&')
                underline = static_cast<int>(out.size());
        } else if (text[i] == u'&') {
            continue;
        }
        out.push_back(text[i]);
    }
    text = std::move(out);
    return underline;
}

} // namespace

} // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (!logFont)
        return nullptr;
    std::lock_guard lock(Mutex());
    auto font = std::make_unique<Font>();
    font->m_logFont = *logFont;
    // Guarantees an end to the name, on which wcslen in Resolve and MakeRealInstance relies. No
    // font is searched for here; that waits for the first use.
    font->m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterObject(std::move(font)));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !metrics)
        return FALSE;
    Font* font = SelectedFont(dc);
    // A copy, so that the values set below do not reach the shared instance.
    TEXTMETRICW tm = Resolve(font)->m_tm;
    // The instance's measures are shared by every font of its size; the rest is this
    // font's own description.
    const LOGFONTW& lf = font->m_logFont;
    tm.tmWeight = lf.lfWeight > 0 ? lf.lfWeight : 400;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmCharSet = lf.lfCharSet;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    *metrics = tm;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || count < 0 || (count > 0 && !text))
        return FALSE;
    auto font = Resolve(SelectedFont(dc));
    // A null text is allowed with a count of 0 and measures as an empty line with the font's
    // height.
    std::u16string_view view(text ? text : u"", static_cast<size_t>(count));
    const LineLayout& line = font->Layout(view, BaseDirection::Auto);
    int extent = 0, fitting = 0;
    // Sums in the order of the text, not of the display. With the test font at em 12 and maxExtent
    // 15, "abc" gives dx 6, 12, 18 and fit 2, while size still reports the full 18.
    for (int i = 0; i < count; ++i) {
        extent += line.advances[static_cast<size_t>(i)];
        if (dx)
            dx[i] = extent;
        if (extent <= maxExtent)
            fitting = i + 1;
    }
    if (fit)
        *fit = fitting;
    if (size)
        *size = { line.width, font->m_tm.tmHeight };
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    // The limit of 0 has no effect, since fit is null. The lock is taken by the function called.
    return size ? GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size) : FALSE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || !rect || !text)
        return 0;
    RECT box = MakeRect(rect->left, rect->top, rect->right, rect->bottom);
    size_t length = count < 0 ? wcslen(text) : static_cast<size_t>(count);
    // A copy of the caller's text, because StripPrefixes edits it. The marks go before anything is
    // measured, so they take up no width.
    std::u16string s(text, length);
    auto font = Resolve(SelectedFont(dc));
    const TEXTMETRICW& tm = font->m_tm;
    int lineHeight = tm.tmHeight;
    bool single = (format & DT_SINGLELINE) != 0;
    bool calc = (format & DT_CALCRECT) != 0;
    int underline = (format & DT_NOPREFIX) ? -1 : StripPrefixes(s);

    // A text that was just "&" also ends here. A single line still counts as one line high,
    // several lines as none.
    if (s.empty()) {
        int height = single ? lineHeight : 0;
        if (calc) {
            rect->right = box.left;
            rect->bottom = box.top + height;
        }
        return height;
    }

    int width = box.right - box.left;
    std::vector<std::u16string> lines;
    std::vector<BaseDirection> directions; // of each line's paragraph
    if (single) {
        std::u16string flat;
        // Line ends are removed without a space in their place, so the words on either side join.
        for (char16_t c : s)
            if (c != u'\r' && c != u'\n')
                flat.push_back(c);
        directions.push_back(ParagraphDirection(flat));
        lines.push_back(std::move(flat));
    } else {
        size_t start = 0;
        while (start <= s.size()) {
            size_t end = s.find_first_of(u"\r\n", start);
            std::u16string_view paragraph
                = std::u16string_view(s).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            BaseDirection direction = ParagraphDirection(paragraph);
            if (format & DT_WORDBREAK)
                Wrap(paragraph, font->Layout(paragraph, direction).advances, width, lines);
            else
                lines.emplace_back(paragraph);
            // Wrap may have added several lines; the new entries all get this paragraph's
            // direction, which keeps directions as long as lines.
            directions.resize(lines.size(), direction);
            if (end == std::u16string::npos)
                break;
            start = end + ((s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ? 2 : 1);
            // A line end at the very end opens no further line: "a\n" is one line, while "a\n\nb"
            // is three. CR LF counts as one line end.
            if (start == s.size())
                break;
        }
        if (lines.size() > 1)
            underline = -1; // only single lines show the prefix mark
    }

    // Lines too wide end in "..." where the format asks for it (not when only measuring).
    std::vector<const LineLayout*> layouts;
    // The layouts are kept by pointer into the font's cache. They stay valid because Mutex() is
    // held and nothing trims the cache before the drawing is done.
    for (size_t index = 0; index < lines.size(); ++index) {
        std::u16string& line = lines[index];
        BaseDirection dir = directions[index];
        const LineLayout* layout = &font->Layout(line, dir);
        if (!calc && (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && layout->width > width) {
            const int dots = font->Layout(u"...", BaseDirection::LeftToRight).width;
            // With advances of 6, dots 18 wide and width 40, "abcdefgh" is 48 wide: three letters
            // make 18 + 18 = 36, a fourth would make 42, so "abc..." remains. If not even one
            // letter fits, the dots stand alone.
            size_t keep = 0;
            int used = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                used += layout->advances[i];
                size_t next = i + 1;
                // Cutting here would split a surrogate pair, so the test waits for its second
                // unit.
                if (next < line.size() && IsLowSurrogate(line[next]))
                    continue;
                if (used + dots > width)
                    break;
                keep = next;
            }
            line = line.substr(0, keep) + u"...";
            layout = &font->Layout(line, dir);
            // The marked character was cut off, and its index would now point into the dots.
            if (underline >= static_cast<int>(keep))
                underline = -1;
        }
        layouts.push_back(layout);
    }

    int total = lineHeight * static_cast<int>(lines.size());
    if (calc) {
        int widest = 0;
        for (const LineLayout* layout : layouts)
            widest = std::max(widest, layout->width);
        // Only right and bottom change. When wrapping, the width came from the incoming rectangle,
        // so a word wider than it can push right further out.
        rect->right = ClampCoordinate(int64_t(box.left) + widest);
        rect->bottom = ClampCoordinate(int64_t(box.top) + total);
        return total;
    }
    // A context without a surface still gets the height back.
    if (!dc->m_surface)
        return total;

    // Vertical placement applies to single lines only. When the line is higher than the box,
    // centring puts it above the top: a box of 10 and a line of 20 give -5.
    int top = box.top;
    if (single && (format & DT_VCENTER))
        top = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = box.bottom - lineHeight;
    // DT_NOCLIP lifts the limit of the box, but not the context's own clip.
    std::vector<RECT> clip = (format & DT_NOCLIP) ? dc->m_clip : ClipTo(dc->m_clip, dc->ToDevice(box));
    int y = top;
    for (const LineLayout* layout : layouts) {
        // Computed in 64 bits, as a wide line in a box near the coordinate limits could leave the
        // range of int.
        int64_t x = box.left;
        if (format & DT_CENTER)
            x = box.left + (int64_t(width) - layout->width) / 2;
        else if (format & DT_RIGHT)
            x = int64_t(box.right) - layout->width;
        RECT cell = dc->ToDevice(x, y, x + layout->width, int64_t(y) + lineHeight);
        // The background goes in first, line by line, and covers just the width of the text, not
        // the box.
        if (dc->m_nBkMode == OPAQUE)
            FillRects(*dc->m_surface, clip, cell, dc->m_bkColor);
        DrawLine(dc, clip, *font, *layout, cell.left, cell.top);
        if (underline >= 0 && underline < static_cast<int>(layout->advances.size())) {
            // Adds up the advances before the marked character to find where its bar begins. At
            // most one line gets here with a mark, so the bar is drawn once.
            int before = 0;
            for (int i = 0; i < underline; ++i)
                before += layout->advances[static_cast<size_t>(i)];
            int bar = cell.top + tm.tmAscent + font->m_nUnderlineOffset;
            FillRects(*dc->m_surface, clip,
                RECT { cell.left + before, bar, cell.left + before + layout->advances[static_cast<size_t>(underline)],
                    bar + font->m_nUnderlineThickness },
                dc->m_textColor);
        }
        y += lineHeight;
    }
    // With vertical placement the result runs from the top of the box to the bottom of the text: a
    // line of 20 centred in a box of 40 starts at 10 and returns 30.
    return (single && (format & (DT_VCENTER | DT_BOTTOM))) ? (top - box.top) + total : total;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx)
{
    std::lock_guard lock(Mutex());
    DC* dc = LookupDC(hdc);
    if (!dc || (count > 0 && !text))
        return FALSE;
    if (!dc->m_surface)
        return TRUE;
    auto font = Resolve(SelectedFont(dc));
    // A copy, so that ETO_CLIPPED narrows the clip for this call alone.
    std::vector<RECT> clip = dc->m_clip;
    if (rect && (options & ETO_OPAQUE))
        FillRects(*dc->m_surface, clip, dc->ToDevice(*rect), dc->m_bkColor);
    if (rect && (options & ETO_CLIPPED))
        clip = ClipTo(clip, dc->ToDevice(*rect));
    // The background rectangle is already filled at this point, so a call without text can serve
    // as a plain fill.
    if (count == 0)
        return TRUE;
    // A copy of the cached layout, because the caller's advances may change it below.
    LineLayout line = font->Layout(std::u16string_view(text, count), BaseDirection::Auto);
    if (dx) {
        // The caller's advances place each character; glyphs keep their offsets in it.
        std::vector<int> starts(count + 1, 0), own(count + 1, 0);
        // starts holds the caller's position of each unit, own the one from shaping. With advances
        // of 6 and dx of 10, a second glyph at x 7 sits 1 past its own start of 6 and moves to 11.
        for (UINT i = 0; i < count; ++i) {
            starts[i + 1] = starts[i] + dx[i];
            own[i + 1] = own[i] + line.advances[i];
        }
        for (PlacedGlyph& g : line.glyphs)
            g.x = starts[static_cast<size_t>(g.cluster)] + (g.x - own[static_cast<size_t>(g.cluster)]);
        line.width = starts[count];
    }
    RECT cell = dc->ToDevice(x, y, int64_t(x) + line.width, int64_t(y) + font->m_tm.tmHeight);
    if (dc->m_nBkMode == OPAQUE)
        FillRects(*dc->m_surface, clip, cell, dc->m_bkColor);
    DrawLine(dc, clip, *font, line, cell.left, cell.top);
    return TRUE;
}

namespace platform::testing {

void SetTestFont(bool on)
{
    std::lock_guard lock(Mutex());
    // The generation goes up only on a real change, so repeated calls do not make every font
    // resolve again.
    if (s_bTestFont != on) {
        s_bTestFont = on;
        ++s_nFontGeneration;
    }
}

bool IsTestFont()
{
    std::lock_guard lock(Mutex());
    return s_bTestFont;
}

std::vector<ShapedGlyph> ShapeText(HFONT font, std::u16string_view text)
{
    std::lock_guard lock(Mutex());
    std::vector<ShapedGlyph> out;
    Font* f = Lookup<Font>(font);
    if (!f)
        return out;
    // Goes through the same layout as drawing and lists the glyphs in visual order. Boxes of the
    // test font have no face and report an empty path. An unknown font handle gives an empty list.
    for (const PlacedGlyph& g : Resolve(f)->Layout(text, BaseDirection::Auto).glyphs)
        out.push_back({ g.face ? g.face->file->path : std::string(), g.glyph, g.cluster, g.x });
    return out;
}

} // namespace platform::testing
