// Every declared tree, built and solved on the reference screen in both orientations and
// on a small one, under every value of every condition it uses: no declaration may name
// an id that is not there (which would silently measure from the screen), no variant in
// force may leave an axis unsolvable, and the elements the program binds must exist.
// A new builder gets a row in DeclaredTrees().

#include "tests/layouts/LayoutTrees.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Turns each layout builder into a table row holding a build function, the conditions to vary and
// the ids to find, then runs one test over rows, screens and condition values. ViewTree,
// InnerTree, ScrolledTree and DialogTree wrap a bare builder in the surroundings it needs, and
// some add conditions or ids of their own. The rows store closures, so a tree is built only when
// the test runs it, once for each combination. In each run the order is build, reset conditions,
// set conditions, solve, look up. The unresolved id counter carries over between runs and is
// therefore compared before and after.
const LayoutScreen kScreens[] = { kPortraitScreen, kLandscapeScreen, kQvgaScreen };

// One condition number with the values to try for it. The values multiply across a tree's
// conditions: the recording details row has 2 * 2 * 8 * 2 * 2 = 128 combinations, doubled to 256
// by the scroll panel's condition and built on three screens, 768 solves in all. Keep that in mind
// when adding values.
struct Condition {
    int32_t condition;
    std::vector<int32_t> values;
    // The element the owner sets it on: the tree's root, or the element with this id.
    int32_t on { -1 };
};

// One row of the sweep. The build function must leave conditions alone, because the test resets
// and sets them after it returns.
struct DeclaredTree {
    std::string name;
    // Builds the tree for the screen and returns its root, ready to solve once its
    // conditions are set.
    std::function<CRefPtr<CLayoutNode>(const LayoutScreen&)> build;
    // The position in this list matters: the test pairs value i of a combination with condition i
    // here.
    std::vector<Condition> conditions;
    // Elements that the program finds by id and instance.
    std::vector<std::pair<int32_t, int32_t>> bound;
};

using Bound = std::vector<std::pair<int32_t, int32_t>>;

// The rotation code the shell sets on the root window tree at every rebuild.
const Condition kRotation { 0, { 0, 1, 2, 3 } };
// The scroll panel's own condition, set at every relayout of its tree.
const Condition kScrollPanel { 1, { 0, 1 } };

// Gives each id the instance -1, the number used for elements that are not repeated rows. Rows
// need explicit pairs such as { 119, 0 }.
Bound Ids(std::initializer_list<int32_t> ids)
{
    Bound bound;
    for (int32_t nId : ids)
        bound.emplace_back(nId, -1);
    return bound;
}

Bound operator+(Bound a, const Bound& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rectangles of the controls whose inner trees are swept, on any screen: a button in the
// upper part of the view area, a row the width of the view area, the view area itself.
RECT ButtonOn(const LayoutScreen& s) { return { s.window.left + 13, s.window.top + 20, s.window.right - 13, s.window.top + 82 }; }
// A row 88 px high (163 - 75) that starts 75 px below the top of the view area.
RECT RowOn(const LayoutScreen& s) { return { s.window.left, s.window.top + 75, s.window.right, s.window.top + 163 }; }
RECT ContentOn(const LayoutScreen& s) { return { s.window.left, s.window.top + 75, s.window.right, s.window.bottom }; }

// A slot of the root window tree on the screen, where a dialog is pinned.
RECT SlotOn(const LayoutScreen& s, int32_t nSlot)
{
    // The empty builder puts nothing in the view area; only the slot's solved rectangle is wanted.
    // It differs by screen, so callers must ask for it inside their build function.
    CRefPtr<CLayoutNode> root = SolveViewTree(s, [](CLayoutNode*) {});
    return GetLayoutRect(FindLayoutElement(root.Get(), nSlot, -1), LayoutFrameOuter);
}

// Adds the rotation condition on the root, so the recorder has 4 * 2 = 8 combinations. The
// recorder also uses condition number 0, but on the view area element; the two stay apart because
// each Condition names its own target.
DeclaredTree ViewTree(const std::string& name, const LayoutBuilder& build, const Bound& bound,
    std::vector<Condition> conditions = {})
{
    conditions.insert(conditions.begin(), kRotation);
    return { name, [build](const LayoutScreen& s) { return BuildViewTree(s, build); }, conditions, bound };
}

// Builds the tree directly in the rectangle that pfnPlace gives for the screen. The closure copies
// the builder, since the row outlives the reference passed in. No condition is added here, so a
// control that depends on one must list it.
DeclaredTree InnerTree(const std::string& name, RECT (*pfnPlace)(const LayoutScreen&), const LayoutBuilder& build,
    const Bound& bound, std::vector<Condition> conditions = {})
{
    return { name, [pfnPlace, build](const LayoutScreen& s) { return BuildInnerTree(pfnPlace(s), build); }, conditions, bound };
}

DeclaredTree ScrolledTree(const std::string& name, const LayoutBuilder& build, const Bound& bound,
    std::vector<Condition> conditions = {})
{
    // The caller's conditions are moved to element 28 before kScrollPanel is inserted. In the
    // other order the panel's own condition would also land on 28 instead of the root.
    for (Condition& c : conditions)
        c.on = 28;
    conditions.insert(conditions.begin(), kScrollPanel);
    return { name, [build](const LayoutScreen& s) { return BuildScrolledTree(ContentOn(s), build); }, conditions,
        bound + Ids({ 27, 28 }) };
}

// Like InnerTree, but placing a dialog takes a slot number as well as the screen, which a plain
// function pointer cannot carry, so the closure captures it.
DeclaredTree DialogTree(const std::string& name, int32_t nSlot, const LayoutBuilder& build, const Bound& bound,
    std::vector<Condition> conditions = {})
{
    return { name, [nSlot, build](const LayoutScreen& s) { return BuildInnerTree(SlotOn(s, nSlot), build); }, conditions,
        bound };
}

std::vector<DeclaredTree> DeclaredTrees()
{
    std::vector<DeclaredTree> trees {
        { "root window and overlays",
            [](const LayoutScreen& screen) {
                CRefPtr<CLayoutNode> root(LayoutRootWindow());
                LayoutAppOverlays(root.Get());
                PinLayoutElement(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), screen.window);
                return root;
            },
            { kRotation },
            Ids({ 2, 3, 4, 5, 6, 34, 35, 36, 37, 38, 41, 42, 43, 49, 52, 53 }) },
    };
    auto Add = [&](DeclaredTree tree) { trees.push_back(std::move(tree)); };

    // Toolkit control contents.
    for (int32_t nFlags = 0; nFlags < 8; ++nFlags) {
        // The bits of nFlags select first text, second text and icon. For example, 5 passes 1, 0
        // and 4: any non-zero value counts as set. All four ids are expected even for 0, because
        // parts that are switched off are still declared.
        Add(InnerTree("button content " + std::to_string(nFlags), ButtonOn,
            [nFlags](CLayoutNode* p) { LayoutButtonContent(p, nFlags & 1, nFlags & 2, nFlags & 4); }, Ids({ 7, 8, 9, 10 })));
    }
    Add(InnerTree("scroll panel", ContentOn, LayoutScrollPanel, Ids({ 27, 28 }), { kScrollPanel }));
    Add({ "soft keys",
        [](const LayoutScreen& screen) {
            CRefPtr<CLayoutNode> root(LayoutRootWindow());
            LayoutSoftKeyButton(FindLayoutElement(root.Get(), ROOT_LAYOUT_SOFT_KEY_LEFT, -1));
            LayoutSoftKeyButton(FindLayoutElement(root.Get(), ROOT_LAYOUT_SOFT_KEY_RIGHT, -1));
            LayoutAppOverlays(root.Get());
            PinLayoutElement(FindLayoutElement(root.Get(), ROOT_LAYOUT_VIEW_AREA, -1), screen.window);
            return root;
        },
        { kRotation }, Ids({ 4, 5, 40 }) });

    // Dialogs and the title bar.
    Add(DialogTree("option menu", ROOT_LAYOUT_OPTION_MENU, [](CLayoutNode* p) { LayoutPopupMenu(p, 255); },
        Ids({ 58, 54 }) + Bound { { 55, 0 }, { 55, 254 }, { 56, 0 }, { 56, 254 }, { 57, 0 }, { 57, 254 } }));
    Add(DialogTree("message dialog", ROOT_LAYOUT_MODAL_DIALOG, LayoutMessageDialog, Ids({ 44, 45, 46, 50, 51 }),
        { { 15, { 0, 1 } } }));
    Add(DialogTree("progress dialog", ROOT_LAYOUT_MODAL_DIALOG, LayoutProgressDialog, Ids({ 44, 45, 46, 47, 50, 51 }),
        { { 15, { 0, 1 } } }));
    Add(InnerTree("title bar", ButtonOn, LayoutTitleBar, Ids({ 60, 61, 62 }), { { 10, { 0, 1 } } }));

    // Button contents and skins.
    for (auto [name, build] : std::initializer_list<std::pair<const char*, LayoutBuilder>> {
             { "dialog button skin", LayoutDialogButtonSkin },
             { "track row skin", LayoutTrackRowSkin },
             { "record button skin", LayoutRecordButtonSkin },
             { "language selector skin", LayoutLanguageSelectorSkin },
             { "stretch skin", LayoutStretchSkin },
             { "details row skin", LayoutDetailsRowSkin },
         }) {
        Add(InnerTree(name, ButtonOn, build, Ids({ 7 })));
    }
    Add(InnerTree("mode tab", ButtonOn, LayoutModeTabButton, Ids({ 7, 8, 9, 10 })));
    Add(InnerTree("user link button", ButtonOn, LayoutUserLinkButton, Ids({ 7, 8, 9, 10 })));
    Add(InnerTree("title button", ButtonOn, LayoutTitleButtonInner, Ids({ 7, 8, 9, 10 })));
    Add(InnerTree("record button", ButtonOn, LayoutRecordButton, Ids({ 7, 8, 9, 10, 226, 227, 234 })));
    Add(InnerTree("track row", RowOn, LayoutTrackRow, Ids({ 18, 19, 20, 21 }), { { 16, { 0, 1 } } }));
    Add(InnerTree("language selector", ButtonOn, LayoutLanguageSelector, Ids({ 61 })));
    Add(InnerTree("update button", ButtonOn, LayoutUpdateButton, Ids({ 61 })));
    Add(InnerTree("choice row", RowOn, LayoutChoiceRow, Ids({ 60, 61 })));
    Add(InnerTree("preview row", RowOn, [](CLayoutNode* p) { LayoutPreviewRow(p, 0); }, Ids({ 10, 11, 12, 13 })));
    Add(InnerTree("two-line preview row", RowOn, [](CLayoutNode* p) { LayoutPreviewRow(p, 1); }, Ids({ 10, 11, 12, 13 })));
    Add(InnerTree("link row", RowOn, LayoutLinkRow, Ids({ 10, 11 })));
    Add(InnerTree("dialog button", ButtonOn, LayoutDialogButton, Ids({ 11 })));

    // Recorder and searching screens.
    Add(ViewTree("recorder", LayoutRecorderScreen, Ids({ 114, 73, 83, 84, 85, 75, 86, 87, 88, 76, 77, 78, 74 }),
        { { 0, { 0, 1 }, ROOT_LAYOUT_VIEW_AREA } }));
    Add(ViewTree("searching", LayoutSearchingScreen, Ids({ 114, 96, 83, 84, 85 })));
    // The same builder as the row above, placed straight into the popup slot, with other ids
    // looked up.
    Add(InnerTree("searching popup", [](const LayoutScreen& s) { return SlotOn(s, ROOT_LAYOUT_POPUP_DIALOG); },
        LayoutSearchingScreen, Ids({ 99, 100 })));

    // Settings and terms.
    const Bound settings = Ids({ 114, 101, 102, 103, 104, 105, 106, 107 });
    // Each settings builder also runs on the screens of the other orientation, since the sweep
    // does not match rows to screens.
    Add(ViewTree("settings in portrait", LayoutSettingsPortrait, settings));
    Add(ViewTree("settings in landscape", LayoutSettingsLandscape, settings));
    Add(ViewTree("terms frame", LayoutTermsFrame, Ids({ 114, 110 })));
    Add(ScrolledTree("terms body", LayoutTermsBody, Ids({ 112, 113 })));

    // Lists and the view frame.
    Add(ViewTree("view frame", LayoutViewFrame, Ids({ 114, 69 })));
    Add(InnerTree("track list panel", ContentOn, LayoutListPanel, Ids({ 115, 116, 117, 118 }), { { 3, { 0, 1 } } }));
    Add(ScrolledTree("track list rows", [](CLayoutNode* p) { LayoutRows(p, 119, 20, -2); },
        Bound { { 119, 0 }, { 119, 19 } }));
    Add(ScrolledTree("rows under an anchor", [](CLayoutNode* p) {
        // Declares a single row with id 300 so that the three rows after it, which are given 300
        // as their last argument, have it to refer to. The other calls pass -2 there.
        LayoutRows(p, 300, 1, -2);
        LayoutRows(p, 119, 3, 300);
    }, Bound { { 119, 0 }, { 119, 2 } }));

    // Help and about.
    Add(ViewTree("help frame", LayoutTextPageFrame, Ids({ 114, 160 })));
    Add(ScrolledTree("help body", LayoutTextPageBody, Ids({ 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173 })));
    Add(ViewTree("about frame", LayoutAboutFrame, Ids({ 176, 175 })));
    Add(ScrolledTree("about body", LayoutAboutBody, Ids({ 177, 178, 179, 180, 181, 182, 183, 184 })));

    // Choice screens and server message.
    Add(ViewTree("search language frame", LayoutSearchLanguageFrame, Ids({ 200, 201 })));
    Add(ViewTree("language frame", LayoutLanguageFrame, Ids({ 114, 228 })));
    Add(ViewTree("network frame", LayoutConnectionFrame, Ids({ 114, 231 })));
    // Only the first and last instances are looked up, so the last index has to follow the count:
    // 42 rows end at 41.
    Add(ScrolledTree("choice rows", [](CLayoutNode* p) { LayoutChoiceRows(p, 42); }, Bound { { 229, 0 }, { 229, 41 } }));
    Add(ScrolledTree("network rows", [](CLayoutNode* p) { LayoutConnectionRows(p, 4); }, Bound { { 232, 0 }, { 232, 3 } }));
    Add(ViewTree("server message", LayoutMessageScreen, Ids({ 209, 210, 211, 212, 213, 214 })));

    // Detail pages.
    Add(ScrolledTree("recording details", [](CLayoutNode* p) { LayoutResultScreen(p, 1, 0); },
        Ids({ 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 145, 146, 147, 148, 149 }),
        { { 5, { 0, 1 } }, { 6, { 0, 1 } }, { 9, { 0, 1, 2, 3, 4, 5, 6, 7 } }, { 11, { 0, 1 } }, { 14, { 0, 1 } } }));
    // Condition 7 is held at 0 here; the other four vary, which gives 16 combinations before the
    // scroll panel's two.
    Add(ScrolledTree("track details", LayoutTrackDetails,
        Ids({ 126, 127, 128, 129, 150, 141, 142, 143, 145, 146, 147, 148, 149 }),
        { { 7, { 0 } }, { 11, { 0, 1 } }, { 12, { 0, 1 } }, { 13, { 0, 1 } }, { 14, { 0, 1 } } }));
    Add(ScrolledTree("user profile", LayoutUserScreen,
        Ids({ 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 196, 197, 198, 199, 145, 146, 147, 148, 149 }),
        { { 8, { 0, 1 } } }));
    return trees;
}

// Every combination of the conditions' values, applied in the listed order.
void ForEachCombination(const std::vector<Condition>& conditions, size_t nIndex, std::vector<int32_t>& values,
    const std::function<void(const std::vector<int32_t>&)>& f)
{
    // A tree without conditions gets here at once and f runs once with an empty list, so it is
    // still solved.
    if (nIndex == conditions.size()) {
        f(values);
        return;
    }
    // The last condition changes fastest. A condition with no values would end the branch without
    // calling f, and the tree would pass unchecked.
    for (int32_t v : conditions[nIndex].values) {
        values.push_back(v);
        ForEachCombination(conditions, nIndex + 1, values, f);
        // Restores the shared vector, so that each level always starts with exactly nIndex values
        // in it.
        values.pop_back();
    }
}

TEST(DeclarationSweep, EveryTreeResolvesAndSolvesUnderEveryCondition)
{
    for (const DeclaredTree& tree : DeclaredTrees()) {
        for (const LayoutScreen& screen : kScreens) {
            std::vector<int32_t> values;
            ForEachCombination(tree.conditions, 0, values, [&](const std::vector<int32_t>& combination) {
                std::string where = tree.name + " on " + std::to_string(screen.pass.right) + "x"
                    + std::to_string(screen.pass.bottom);
                for (int32_t v : combination)
                    where += " " + std::to_string(v);
                // Read before the build, so that ids left unresolved while building count as well
                // as those found while solving.
                int32_t nUnresolved = GetUnresolvedLayoutIdCount();
                // Declared outside the lambda so that the checks below can still use the tree, and
                // can tell whether it was built at all.
                CRefPtr<CLayoutNode> root;
                PanicSite site = CatchLayoutPanic([&] {
                    root = tree.build(screen);
                    ResetLayoutConditions(root.Get());
                    for (size_t i = 0; i < combination.size(); ++i) {
                        const Condition& c = tree.conditions[i];
                        CLayoutNode* pOn = c.on == -1 ? root.Get() : FindLayoutElement(root.Get(), c.on, -1);
                        // A failed ASSERT returns from this inner lambda only: the solve is
                        // skipped, but the checks after it still run.
                        ASSERT_NE(pOn, nullptr) << where;
                        SetLayoutCondition(pOn, c.condition, combination[i]);
                    }
                    SolveLayout(root.Get(), screen.pass);
                });
                EXPECT_EQ(site, PanicSite {}) << where;
                EXPECT_EQ(GetUnresolvedLayoutIdCount(), nUnresolved) << where;
                // If the build panicked there is no tree to search. The return ends this
                // combination alone and the sweep goes on with the next.
                if (!root)
                    return;
                for (auto [nId, nInstance] : tree.bound) {
                    CLayoutNode* p = FindLayoutElement(root.Get(), nId, nInstance);
                    // An element that exists but was left unsolved fails just like a missing one;
                    // the null test comes first so that IsLayoutSolved gets a real node.
                    EXPECT_TRUE(p && IsLayoutSolved(p)) << where << " #" << nId << "/" << nInstance;
                }
            });
        }
    }
}

} // namespace
