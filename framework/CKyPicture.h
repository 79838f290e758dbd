#pragma once
// A control that draws one image into its draw rect, optionally over a solid background
// and optionally repeated in 20-pixel strips down the rect.

#include "framework/CIImage.h"
#include "framework/CKyControl.h"

class CKyPicture : public CKyControl {
public:
    // Loads the "IIMAGE" resource from the image instance.
    CKyPicture(UINT nResourceID, const RECT* pRect);
    explicit CKyPicture(const RECT* pRect);
    CKyPicture(const CIImage& image, const RECT* pRect);
    ~CKyPicture() override;

    int Draw(HDC hdc) override;
    void Dump(std::u16string& out) override;

    // Passed to CIImage::Draw as its blending switch.
    virtual void SetDrawFlags(int nFlags);
    // Turns the background fill on; nothing turns it off.
    virtual void SetBackColor(COLORREF color);
    virtual int SetImage(const CIImage& image);
    virtual CIImage* GetImage();
    virtual void SetTiled(bool bTiled);

private:
    void DrawImage(HDC hdc, const RECT& rect);

    CIImage m_img;
    COLORREF m_colorBack { 0 };
    BOOL m_bBackground { FALSE };
    int m_bTransparent { 0 };
    BOOL m_bTiled { FALSE };
};
