// The slide and the kinetic gesture, frame by frame, against the sequences worked out from
// their rules (every division truncating toward zero): the slide's start velocities and
// its positions with and without boost, the drag threshold and damping, the release
// velocity from the timed samples, the tap test, flights that brake, turn back with one
// vibration and settle, and the programmed scroll with its pre-jump.

#include "framework/CKyGesture.h"
#include "framework/SlideMotion.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

using namespace fwtest;

std::vector<int> Positions(SlideMotion& slide, int position, int* pFinal = nullptr)
{
    std::vector<int> positions;
    while (StepSlide(slide, position) == 0 && positions.size() < 100)
        positions.push_back(position);
    if (pFinal)
        *pFinal = position;
    return positions;
}

TEST(Slide, TheStartVelocityIsTheSmallestStepThatCoversTheDistance)
{
    struct Case {
        int distance, velocity;
    } const cases[] = { { 0, 5 }, { 3, 5 }, { 10, 15 }, { 50, 30 }, { 100, 45 }, { 480, 100 }, { 1000, 140 } };
    for (const Case& c : cases)
        EXPECT_EQ(SlideStartVelocity(c.distance, 5), c.velocity) << c.distance;
    EXPECT_EQ(SlideStartVelocity(2000000000, 5), 100000);
    EXPECT_EQ(SlideStartVelocity(10, 100000), 100000);
    EXPECT_EQ(SlideStartVelocity(10, 250000), 250000);
}

TEST(Slide, ABoostedSlideOvershootsByAtMostFifteenAndSettles)
{
    SlideMotion slide;
    EXPECT_EQ(StepSlide(slide, *std::make_unique<int>(3)), 1) << "not started";
    EXPECT_EQ(StartSlide(slide, -480, 0, 1, 50), 100);
    EXPECT_EQ(slide.m_nVelocity, 150);
    int final = 0;
    EXPECT_EQ(Positions(slide, -480, &final), (std::vector<int> { -405, -333, -263, -196, -131, -69, -9, 15, 8, 3, 0 }));
    EXPECT_EQ(final, 0);
    int at = 0;
    EXPECT_EQ(StepSlide(slide, at), 1);
    // Without boost.
    SlideMotion plain;
    StartSlide(plain, -480, 0, 1, 0);
    EXPECT_EQ(plain.m_nVelocity, 100);
    EXPECT_EQ(Positions(plain, -480), (std::vector<int> { -430, -383, -338, -296, -256, -219, -184, -152, -122, -95, -70,
                                          -48, -28, -11, 4, 0 }));
    // Downward and on the second axis: from 480 to 0 the mirror image.
    SlideMotion down;
    StartSlide(down, 480, 0, 0, 50);
    EXPECT_EQ(down.m_nSecondTarget, 0);
    EXPECT_EQ(down.m_nSecondStart, 480);
    EXPECT_EQ(Positions(down, 480), (std::vector<int> { 405, 333, 263, 196, 131, 69, 9, -15, -8, -3, 0 }));
}

class Gesture : public FrameworkTest {
protected:
    // A viewport 400 high over content of the given height.
    void Press(int y, int nContent = 1400)
    {
        m_gesture.Press(0, 0, 480, 400, 0, 0, 480, nContent, 100, y);
    }
    void MoveAfter(DWORD ms, int y)
    {
        pt::AdvanceClock(ms);
        m_gesture.Move(100, y);
    }
    int OffsetY() const { return m_gesture.GetOffset(nullptr).y; }
    // Steps until the motion stops (at most a few thousand frames); the offsets.
    std::vector<int> Fly()
    {
        std::vector<int> offsets;
        for (int i = 0; i < 5000 && m_gesture.IsMoving(); ++i)
            offsets.push_back(m_gesture.StepGesture(nullptr).y);
        return offsets;
    }
    int EndVibrations() const
    {
        int n = 0;
        for (const std::string& line : Feedback())
            n += line == "vibrate windows\\listEnd.ivt";
        return n;
    }

    CKyGesture m_gesture;
};

TEST_F(Gesture, AShortTouchIsATapAndTheFirstFrameOfANewGestureStopsIt)
{
    EXPECT_TRUE(m_gesture.IsMoving());
    m_gesture.StepGesture(nullptr);
    EXPECT_FALSE(m_gesture.IsMoving());
    // 600, a move to 590 (short of the 30-pixel threshold), a release there: the elapsed
    // time is 0 and gets 3000, the distance is 0, the span 10 is within the radius 20.
    Press(600);
    MoveAfter(15, 590);
    EXPECT_EQ(OffsetY(), 0);
    EXPECT_EQ(m_gesture.Release(100, 590), 1);
    EXPECT_EQ(m_gesture.GetVelocity(), 0);
    // A press and a release without any move between: no sample to take a speed from
    // (the rules would divide the press y by the clock's absolute value), so a tap.
    Press(600);
    pt::AdvanceClock(40);
    EXPECT_EQ(m_gesture.Release(100, 600), 1);
    EXPECT_EQ(m_gesture.GetVelocity(), 0);
    // A span of 21 is no tap.
    Press(300);
    MoveAfter(10, 310);
    MoveAfter(10, 321);
    EXPECT_EQ(m_gesture.Release(100, 321), 0);
}

TEST_F(Gesture, MovesCloserThanThirtyPixelsToThePressAreNotTaken)
{
    Press(300);
    for (int y : { 310, 320, 329, 271 }) {
        MoveAfter(10, y);
        EXPECT_EQ(OffsetY(), 0) << y;
    }
    // At 30 the drag starts, damped at the top: 30 x 3 / 10.
    MoveAfter(10, 330);
    EXPECT_EQ(OffsetY(), 9);
    // Pressed again at 9 (grab 291): the first move is damped from the top, -41 x 3 / 10;
    // the next, inside the content, jumps to the finger's full distance.
    Press(300);
    MoveAfter(10, 250);
    EXPECT_EQ(OffsetY(), -12);
    MoveAfter(10, 200);
    EXPECT_EQ(OffsetY(), -91);
}

TEST_F(Gesture, ADragDownAtTheTopIsDampedFliesOnAndSettlesAtZeroWithOneVibration)
{
    Press(300);
    MoveAfter(20, 340);
    EXPECT_EQ(OffsetY(), 12);
    MoveAfter(20, 380);
    EXPECT_EQ(OffsetY(), 24);
    MoveAfter(20, 420);
    EXPECT_EQ(OffsetY(), 36);
    // 80 pixels in 40 ms between sample A and the last point: 6000, held to 500.
    EXPECT_EQ(m_gesture.Release(100, 420), 0);
    EXPECT_EQ(m_gesture.GetVelocity(), 500);
    std::vector<int> flight = Fly();
    ASSERT_FALSE(flight.empty());
    EXPECT_EQ(flight.front(), 36 + 250);
    EXPECT_EQ(flight.back(), 0);
    EXPECT_EQ(EndVibrations(), 1);
    EXPECT_FALSE(m_gesture.IsMoving());
}

TEST_F(Gesture, AFlickUpPastTheBottomBrakesTurnsBackOnceAndSettlesExactlyAtTheLimit)
{
    // Viewport 400 over content 1400: the limit is -1000.
    Press(700);
    MoveAfter(20, 660);
    EXPECT_EQ(OffsetY(), -12);
    MoveAfter(20, 620);
    EXPECT_EQ(OffsetY(), -80);
    MoveAfter(20, 580);
    EXPECT_EQ(OffsetY(), -120);
    EXPECT_EQ(m_gesture.Release(100, 580), 0);
    EXPECT_EQ(m_gesture.GetVelocity(), -500);
    std::vector<int> flight = Fly();
    ASSERT_GT(flight.size(), 2u);
    EXPECT_EQ(flight[0], -120 - 250);
    EXPECT_EQ(flight[1], -370 - 247);
    int deepest = 0;
    for (int y : flight)
        deepest = std::min(deepest, y);
    EXPECT_LT(deepest, -1000);
    EXPECT_EQ(flight.back(), -1000);
    EXPECT_EQ(EndVibrations(), 1);
}

TEST_F(Gesture, APressInFlightStopsItWhereItIsAndIsNoTap)
{
    Press(700);
    MoveAfter(20, 660);
    MoveAfter(20, 620);
    MoveAfter(20, 580);
    m_gesture.Release(100, 580);
    m_gesture.StepGesture(nullptr);
    m_gesture.StepGesture(nullptr);
    int const stopped = OffsetY();
    Press(300);
    EXPECT_FALSE(m_gesture.IsMoving());
    m_gesture.StepGesture(nullptr);
    EXPECT_EQ(OffsetY(), stopped);
    pt::AdvanceClock(30);
    EXPECT_EQ(m_gesture.Release(100, 300), 0);
}

TEST_F(Gesture, AShortContentRestsAtZeroFromEitherSide)
{
    // 200 of content in a viewport of 400.
    Press(100, 200);
    MoveAfter(20, 200);
    MoveAfter(20, 300);
    MoveAfter(20, 400);
    m_gesture.Release(100, 400);
    EXPECT_EQ(Fly().back(), 0);
    Press(400, 200);
    MoveAfter(20, 300);
    MoveAfter(20, 200);
    MoveAfter(20, 100);
    EXPECT_LT(OffsetY(), 0);
    m_gesture.Release(100, 100);
    EXPECT_EQ(Fly().back(), 0);
    // Sent below at once, it comes back too; clamped, it goes to 0 at once.
    EXPECT_EQ(m_gesture.ScrollGestureTo(-150, false, true), 0);
    EXPECT_EQ(OffsetY(), -150);
    EXPECT_EQ(Fly().back(), 0);
    EXPECT_EQ(m_gesture.ScrollGestureTo(-150, true, true), 1);
}

TEST_F(Gesture, AProgrammedScrollJumpsToWithin1000AndSlidesExactlyOntoItsTarget)
{
    m_gesture.SetViewport(0, 0, 480, 400);
    m_gesture.SetContentRect(0, 0, 480, 100000);
    m_gesture.StepGesture(nullptr);
    EXPECT_EQ(m_gesture.ScrollGestureTo(-3000, true, false), 0);
    EXPECT_EQ(OffsetY(), -2000);
    EXPECT_EQ(m_gesture.GetVelocity(), -140);
    std::vector<int> flight = Fly();
    ASSERT_GT(flight.size(), 3u);
    EXPECT_EQ(flight[0], -2070);
    EXPECT_EQ(flight[1], -2137);
    EXPECT_EQ(flight[2], -2202);
    EXPECT_EQ(flight.back(), -3000);
    for (int y : flight)
        EXPECT_GE(y, -3000);
    EXPECT_EQ(EndVibrations(), 0);
    // The same target again does nothing.
    EXPECT_EQ(m_gesture.ScrollGestureTo(-3000, true, false), 1);
    // Clamped at once: a target above the top stays, and the next frames bring it back to
    // 0 with the end vibration; one below the limit becomes the limit.
    EXPECT_EQ(m_gesture.ScrollGestureTo(50, true, true), 0);
    EXPECT_EQ(OffsetY(), 50);
    EXPECT_EQ(Fly().back(), 0);
    EXPECT_EQ(EndVibrations(), 1);
    m_gesture.ScrollGestureTo(-200000, true, true);
    EXPECT_EQ(OffsetY(), 400 - 100000);
}

TEST_F(Gesture, WithoutBounceTheOffsetStaysWhereTheFlightEnds)
{
    Press(700);
    MoveAfter(20, 660);
    MoveAfter(20, 620);
    MoveAfter(20, 580);
    m_gesture.Release(100, 580);
    m_gesture.SetBounce(false);
    std::vector<int> flight = Fly();
    // From -120 at -500: 250, 247, 245, ... down to nothing, far past the limit.
    int expected = -120;
    for (int v = 500; v >= 5; v -= 5)
        expected -= v / 2;
    EXPECT_EQ(flight.back(), expected);
    EXPECT_EQ(EndVibrations(), 0);
}

} // namespace
