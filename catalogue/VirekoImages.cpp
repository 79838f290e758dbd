// The image catalogue's table and its two kinds of source.

#include "catalogue/VirekoImages.h"

#include "platform/kernel/kernel.h"
#include "shell/readpng2.h"

#include <new>

namespace {

// Ids whose two resources differ: {id, first (property 0 not 0), second (property 0 is 0)}.
// The second is the picture of the id's normal look, the first the focused look that skin 1
// shows in landscape. Ids 335/344 and 336/345 cross: their second resources are 525 and
// 524, which ids 354 and 353 use in the other order.
struct TImagePair {
    int16_t m_nImageId;
    uint16_t m_nFirst;
    uint16_t m_nSecond;
};
constexpr TImagePair PAIRS[] = {
    { 222, 656, 624 }, { 235, 415, 414 }, { 237, 420, 422 }, { 240, 628, 0 },   { 301, 657, 485 },
    { 302, 659, 486 }, { 303, 660, 487 }, { 304, 661, 488 }, { 305, 662, 489 }, { 306, 663, 490 },
    { 307, 664, 491 }, { 308, 665, 492 }, { 309, 666, 493 }, { 329, 509, 518 }, { 330, 510, 519 },
    { 331, 511, 520 }, { 332, 512, 521 }, { 333, 513, 522 }, { 334, 514, 523 }, { 335, 515, 525 },
    { 336, 516, 524 }, { 337, 517, 526 }, { 338, 509, 518 }, { 339, 510, 519 }, { 340, 511, 520 },
    { 341, 512, 521 }, { 342, 513, 522 }, { 343, 514, 523 }, { 344, 515, 525 }, { 345, 516, 524 },
    { 346, 517, 526 },
};

// Every other id uses one resource for both: runs {first id, last id, resource of the first
// id}, id and resource stepping by one together.
struct TImageRun {
    int16_t m_nFirstId;
    int16_t m_nLastId;
    uint16_t m_nResource;
};
constexpr TImageRun RUNS[] = {
    { 4, 4, 138 },     { 5, 5, 189 },     { 6, 6, 154 },     { 7, 7, 156 },     { 8, 8, 155 },     { 9, 9, 157 },
    { 10, 10, 185 },   { 11, 11, 184 },   { 12, 12, 186 },   { 13, 13, 182 },   { 14, 14, 181 },   { 15, 15, 183 },
    { 16, 16, 179 },   { 17, 17, 178 },   { 18, 18, 180 },   { 19, 19, 167 },   { 20, 20, 166 },   { 21, 21, 168 },
    { 22, 22, 164 },   { 23, 23, 163 },   { 24, 24, 165 },   { 25, 25, 161 },   { 26, 26, 160 },   { 27, 27, 162 },
    { 28, 28, 176 },   { 29, 29, 175 },   { 30, 30, 177 },   { 31, 31, 173 },   { 32, 32, 172 },   { 33, 33, 174 },
    { 34, 34, 170 },   { 35, 35, 169 },   { 36, 36, 171 },   { 37, 37, 151 },   { 38, 38, 153 },   { 39, 39, 152 },
    { 40, 42, 283 },   { 43, 45, 631 },   { 46, 48, 286 },   { 49, 66, 191 },   { 67, 68, 290 },   { 69, 71, 209 },
    { 72, 83, 377 },   { 84, 100, 356 },  { 101, 102, 266 }, { 103, 103, 188 }, { 104, 104, 471 }, { 105, 105, 540 },
    { 106, 106, 472 }, { 107, 108, 545 }, { 109, 109, 473 }, { 110, 110, 547 }, { 111, 111, 474 }, { 112, 113, 675 },
    { 114, 119, 678 }, { 120, 121, 140 }, { 122, 138, 339 }, { 139, 148, 394 }, { 149, 149, 190 }, { 150, 152, 271 },
    { 153, 153, 289 }, { 154, 154, 299 }, { 155, 155, 405 }, { 156, 156, 469 }, { 157, 157, 300 }, { 158, 158, 406 },
    { 159, 159, 470 }, { 160, 161, 301 }, { 162, 191, 304 }, { 192, 192, 427 }, { 193, 193, 334 }, { 194, 194, 428 },
    { 195, 197, 335 }, { 198, 198, 433 }, { 199, 199, 435 }, { 200, 200, 338 }, { 201, 201, 434 }, { 202, 202, 436 },
    { 203, 205, 494 }, { 206, 208, 625 }, { 209, 209, 139 }, { 210, 210, 376 }, { 211, 211, 439 }, { 212, 212, 437 },
    { 213, 213, 655 }, { 214, 214, 438 }, { 215, 215, 614 }, { 216, 216, 190 }, { 217, 217, 390 }, { 218, 219, 392 },
    { 220, 220, 630 }, { 221, 221, 624 }, { 223, 223, 375 }, { 224, 224, 374 }, { 226, 230, 409 }, { 231, 231, 417 },
    { 232, 232, 419 }, { 233, 233, 418 }, { 234, 234, 414 }, { 236, 236, 416 }, { 238, 239, 421 }, { 241, 241, 629 },
    { 242, 244, 423 }, { 245, 273, 440 }, { 274, 274, 426 }, { 275, 278, 429 }, { 279, 279, 404 }, { 280, 281, 407 },
    { 282, 282, 579 }, { 283, 284, 475 }, { 285, 291, 478 }, { 292, 300, 634 }, { 310, 318, 485 }, { 319, 326, 497 },
    { 327, 327, 506 }, { 328, 328, 508 }, { 347, 364, 518 }, { 365, 373, 615 }, { 374, 377, 536 }, { 378, 381, 541 },
    { 382, 389, 667 },
};

// The size each id's artwork was drawn for, by runs of ids.
struct TReferenceSize {
    int16_t m_nFirstId;
    int16_t m_nLastId;
    uint16_t m_nWidth;
    uint16_t m_nHeight;
};
constexpr TReferenceSize REFERENCE_SIZES[] = {
    { 4, 39, 240, 320 },    { 40, 48, 480, 640 },   { 49, 100, 240, 320 },  { 101, 102, 480, 640 },
    { 103, 103, 240, 320 }, { 104, 119, 480, 800 }, { 120, 121, 240, 320 }, { 122, 138, 240, 180 },
    { 139, 148, 240, 400 }, { 149, 149, 240, 320 }, { 150, 153, 480, 640 }, { 154, 188, 480, 800 },
    { 189, 189, 42, 42 },   { 190, 224, 240, 400 }, { 226, 244, 240, 400 }, { 245, 273, 480, 800 },
    { 274, 281, 240, 400 }, { 282, 282, 480, 800 }, { 283, 389, 240, 400 },
};

// The ids drawn opaque (alpha flag 0); every other source blends.
constexpr int16_t OPAQUE_IDS[] = { 6, 7, 8, 9, 14, 23, 32, 210, 251, 260, 269, 287, 296, 305, 314, 337, 346, 355, 364, 373 };

constexpr int32_t LAST_IMAGE_ID = 389;

// Ids of our own above the catalogue's: the focused looks of the buttons whose catalogue
// pictures show no focus (controls/FocusLooks.h), one resource each, for every value of
// property 0, drawn for the 480 x 800 screen and blended.
constexpr TImageRun OWN_RUN = { 400, 464, 700 };

bool IsEmptyId(int32_t nId) { return nId == 0 || nId == 225; }

bool IsOwnId(int32_t nId) { return nId >= OWN_RUN.m_nFirstId && nId <= OWN_RUN.m_nLastId; }

void ResourcesOf(int32_t nId, uint16_t& nFirst, uint16_t& nSecond)
{
    if (IsOwnId(nId)) {
        nFirst = nSecond = static_cast<uint16_t>(OWN_RUN.m_nResource + (nId - OWN_RUN.m_nFirstId));
        return;
    }
    for (const TImagePair& pair : PAIRS)
        if (pair.m_nImageId == nId) {
            nFirst = pair.m_nFirst;
            nSecond = pair.m_nSecond;
            return;
        }
    for (const TImageRun& run : RUNS)
        if (nId >= run.m_nFirstId && nId <= run.m_nLastId) {
            nFirst = nSecond = static_cast<uint16_t>(run.m_nResource + (nId - run.m_nFirstId));
            return;
        }
    nFirst = nSecond = 0;
}

void ReferenceSizeOf(int32_t nId, uint32_t& nWidth, uint32_t& nHeight)
{
    nWidth = nHeight = 0;
    if (IsOwnId(nId)) {
        nWidth = 480;
        nHeight = 800;
        return;
    }
    for (const TReferenceSize& size : REFERENCE_SIZES)
        if (nId >= size.m_nFirstId && nId <= size.m_nLastId) {
            nWidth = size.m_nWidth;
            nHeight = size.m_nHeight;
        }
}

uint8_t AlphaOf(int32_t nId)
{
    for (int16_t id : OPAQUE_IDS)
        if (id == nId)
            return 0;
    return 1;
}

} // namespace

CImageSource::CImageSource(uint16_t nFirstResourceId, uint16_t nSecondResourceId, uint32_t nReferenceWidth,
                           uint32_t nReferenceHeight, uint8_t bAlpha)
    : m_nFirstResourceId(nFirstResourceId)
    , m_nSecondResourceId(nSecondResourceId)
    , m_nReferenceWidth(nReferenceWidth)
    , m_nReferenceHeight(nReferenceHeight)
    , m_bAlpha(bAlpha)
{
}

void CImageSource::Load(CRefPtr<CBitmap>& out)
{
    CRefPtr<CBitmap> bitmap(new CBitmap());
    uint16_t nResourceId = GetResourceValue(0, 0) != 0 ? m_nFirstResourceId : m_nSecondResourceId;
    if (nResourceId != 0) {
        HBITMAP hBitmap = LoadPNGResource(nResourceId);
        if (!hBitmap)
            RaiseError(ImageLoadErrorCode(GetLastError()));
        bitmap->SetHandle(hBitmap);
        bitmap->SetHasAlpha(m_bAlpha != 0);
    }
    out = bitmap;
}

void CEmptyImageSource::Load(CRefPtr<CBitmap>& out)
{
    out = new CBitmap();
}

int ImageLoadErrorCode(DWORD nLastError)
{
    return nLastError == ERROR_NOT_ENOUGH_MEMORY ? Env::ESysInsertFailed : Env::ESysFailure;
}

CImageSourceBase* NewImageSource(int32_t nId)
{
    if (nId < 0 || (nId >= 1 && nId <= 3) || (nId > LAST_IMAGE_ID && !IsOwnId(nId)))
        return nullptr;
    try {
        if (IsEmptyId(nId))
            return new CEmptyImageSource();
        uint16_t nFirst = 0, nSecond = 0;
        uint32_t nWidth = 0, nHeight = 0;
        ResourcesOf(nId, nFirst, nSecond);
        ReferenceSizeOf(nId, nWidth, nHeight);
        return new CImageSource(nFirst, nSecond, nWidth, nHeight, AlphaOf(nId));
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
}

void RegisterImages()
{
    // One holder serves every id; at the end (or when the registry refuses an id) it lets
    // go, and the registry is the only owner of every source.
    CRefPtr<CImageSourceBase> holder;
    auto Register = [&](int32_t nId) {
        holder = NewImageSource(nId);
        if (holder)
            RegisterImageSource(nId, holder.Get());
    };
    for (int32_t nId = 0; nId <= LAST_IMAGE_ID; ++nId)
        Register(nId);
    for (int32_t nId = OWN_RUN.m_nFirstId; nId <= OWN_RUN.m_nLastId; ++nId)
        Register(nId);
}
