#pragma once
// A rectangle filled with one colour: the menus' separators.

#include "framework/CKyControl.h"

class CKyLine : public CKyControl {
public:
    CKyLine(int nLeft, int nTop, int nRight, int nBottom, COLORREF color);
    ~CKyLine() override;

    int Draw(HDC hdc) override;

private:
    COLORREF m_color { 0 };
};
