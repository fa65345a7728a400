// Views without a display: the fit over display sizes and flags, projection,
// the input mapping, child views and clipping on a memory bitmap.
#include "r7f/core.h"
#include "r7f/view.h"
#include "r7f/view_internal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks the view arithmetic against numbers worked out by hand. The tests make views through the
// fixture, run the fit or select a view, then compare translation, scale and visible edges, or the
// transform and clipping rectangle Allegro ends up with. The first group needs only the virtual
// size globals, so it calls the fit directly; the second adds Allegro and a memory bitmap as
// target, because selecting a view changes drawing state. Both groups share the global default and
// current view pointers, which the fixture clears after each test.
const int FILL = R7F_INIT_FORCE_ASPECT | R7F_INIT_FILL_SCREEN;
const int LETTERBOX = R7F_INIT_FORCE_ASPECT;
const float MIN_ASPECT = 4.0f / 3.0f;
const float MAX_ASPECT = 16.0f / 9.0f;

// Owns the views a test makes and the virtual screen size they start from. The size has to be set
// before the first make(), since a new view copies it from the globals.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r7f_virtual_display_width = 854;
        r7f_virtual_display_height = 480;
    }
    void TearDown() override
    {
        // The global pointers may refer to views in this list, so they are cleared once the views
        // are gone; otherwise the next test would start with dangling pointers.
        for(R7F_VIEW *view : views)
            r7f_destroy_view(view);
        r7f_default_view = r7f_current_view = nullptr;
    }
    // Makes a view that TearDown destroys, so a test must not destroy it itself. The focus 427,
    // 240 is the middle of the 854 x 480 virtual screen, and an aspect limit of 0 means no limit
    // on that side.
    R7F_VIEW *make(float x, float y, float w, float h, int flags, float min_aspect = 0, float max_aspect = 0)
    {
        R7F_VIEW *view = r7f_create_view(x, y, w, h, 427, 240, flags);
        r7f_constrain_view_aspect_ratio(view, min_aspect, max_aspect);
        views.push_back(view);
        return view;
    }
    std::vector<R7F_VIEW *> views;
};

// One display and the fit expected for it: the inputs come first, then the results. Translations
// are in display pixels and include the view's own x and y, while the visible edges are in virtual
// units. When the sides are cropped, left is -tx / sx: 0.75 / 2.25 = 1/3 for full_hd_fill.
struct FitCase
{
    const char *name;
    float x, y, w, h;
    int flags;
    float min_aspect, max_aspect;
    float tx, ty, sx, sy;
    float left, top, right, bottom;
};

// A fill takes the larger of the two ratios and a letterbox the smaller. For 1024 x 768 these are
// 768 / 480 = 1.6 and 1024 / 854 = 1.199; at 1.6 the width becomes 1366.4, so tx = (1024 - 1366.4)
// / 2 = -171.2. Outside the aspect limits a fill falls back to the smaller ratio. The stretch row
// passes limits without the force flag to show that they are then ignored, and the unscaled row
// that its flag wins over the fill flags.
const FitCase FIT_CASES[] = {
    // The game's limits: 1920 x 1080 is just narrower than 854:480, so a sliver of the sides is cropped.
    {"full_hd_fill", 0, 0, 1920, 1080, FILL, MIN_ASPECT, MAX_ASPECT, -0.75f, 0, 2.25f, 2.25f, 1.0f / 3, 0, 854 - 1.0f / 3, 480},
    // Wider than 16:9: bars of 319.25 pixels left and right.
    {"ultra_wide_fill", 0, 0, 2560, 1080, FILL, MIN_ASPECT, MAX_ASPECT, 319.25f, 0, 2.25f, 2.25f, 0, 0, 854, 480},
    // 1024/768 in double is below the float 4:3 limit: the too-narrow branch, bars above and below.
    {"exact_4_3_fill", 0, 0, 1024, 768, FILL, MIN_ASPECT, MAX_ASPECT, 0, 96.22482f, 1.1990632f, 1.1990632f, 0, 0, 854, 480},
    // Without limits the same display is filled by cropping 107 units off each side.
    {"exact_4_3_fill_no_limits", 0, 0, 1024, 768, FILL, 0, 0, -171.2f, 0, 1.6f, 1.6f, 107, 0, 747, 480},
    // A display wider than the virtual screen without limits crops top and bottom.
    {"wide_fill_no_limits", 0, 0, 2000, 1000, FILL, 0, 0, 0, -62.06089f, 2.3419204f, 2.3419204f, 0, 26.5f, 854, 453.5f},
    {"letterbox_4_3", 0, 0, 1024, 768, LETTERBOX, 0, 0, 0, 96.22482f, 1.1990632f, 1.1990632f, 0, 0, 854, 480},
    {"letterbox_wide_offset", 100, 50, 2560, 1080, LETTERBOX, 0, 0, 419.25f, 50, 2.25f, 2.25f, 0, 0, 854, 480},
    {"stretch", 10, 20, 1000, 500, 0, MIN_ASPECT, MAX_ASPECT, 10, 20, 1000.0f / 854, 500.0f / 480, 0, 0, 854, 480},
    {"unscaled", 10, 20, 1000, 500, R7F_INIT_UNSCALED | FILL, 0, 0, 10, 20, 1, 1, 0, 0, 1000, 500},
};

// Takes the fixture from ViewTest, which already derives from Test, so only the parameter
// interface is added; a second Test base would make the class ambiguous.
class ViewFitTest : public ViewTest, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(ViewFitTest, TranslationScaleAndVisibleEdges)
{
    const FitCase &c = GetParam();
    R7F_VIEW *view = make(c.x, c.y, c.w, c.h, c.flags, c.min_aspect, c.max_aspect);
    r7f_get_view_transformation(view);
    const float eps = 1e-3f;
    EXPECT_NEAR(view->translate_x, c.tx, eps);
    EXPECT_NEAR(view->translate_y, c.ty, eps);
    // The scale gets a tighter tolerance because its error grows with the coordinate: 1e-5 over
    // 854 units is already almost a hundredth of a pixel.
    EXPECT_NEAR(view->scale_x, c.sx, 1e-5f);
    EXPECT_NEAR(view->scale_y, c.sy, 1e-5f);
    EXPECT_NEAR(view->visible_left, c.left, eps);
    EXPECT_NEAR(view->visible_top, c.top, eps);
    EXPECT_NEAR(view->visible_right, c.right, eps);
    EXPECT_NEAR(view->visible_bottom, c.bottom, eps);
    EXPECT_TRUE(view->dirty) << "computing the fit leaves the dirty mark alone";
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Displays, ViewFitTest, ::testing::ValuesIn(FIT_CASES),
                         [](const ::testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

// A size of zero must not lead to a division by zero. A view never fitted before stays at scale 1,
// and one fitted earlier keeps its last scale, here 1080 / 480 = 2.25, when its height drops to 0.
// The last part does the same with a virtual width of 0 in the stretching mode.
TEST_F(ViewTest, ZeroSizeKeepsAFiniteFit)
{
    R7F_VIEW *fresh = make(0, 0, 0, 0, FILL, MIN_ASPECT, MAX_ASPECT);
    r7f_get_view_transformation(fresh);
    EXPECT_EQ(fresh->scale_x, 1.0f);
    EXPECT_EQ(fresh->scale_y, 1.0f);

    R7F_VIEW *view = make(0, 0, 1920, 1080, FILL, MIN_ASPECT, MAX_ASPECT);
    r7f_get_view_transformation(view);
    r7f_adjust_view(view, 0, 0, 1920, 0, 427, 240, FILL);
    r7f_get_view_transformation(view);
    EXPECT_EQ(view->scale_x, 2.25f);
    r7f_adjust_view(view, 0, 0, 1920, 1080, 427, 240, 0);
    r7f_set_view_virtual_dimensions(view, 0, 480);
    r7f_get_view_transformation(view);
    EXPECT_TRUE(std::isfinite(view->scale_x) && std::isfinite(view->scale_y));
    EXPECT_TRUE(std::isfinite(view->visible_right) && std::isfinite(view->translate_x));
}

TEST_F(ViewTest, CreateTakesTheVirtualSizeAndIsDirty)
{
    r7f_virtual_display_width = 855;
    r7f_virtual_display_height = 481;
    R7F_VIEW *view = make(0, 0, 640, 480, FILL);
    EXPECT_EQ(view->virtual_width, 855);
    EXPECT_EQ(view->virtual_height, 481);
    EXPECT_EQ(view->min_aspect, 0.0f);
    EXPECT_TRUE(view->dirty);
    // Cleared by hand, so that the check below can tell whether setting the focus marks the view
    // again.
    view->dirty = false;
    r7f_set_view_focus(view, 1, 2);
    EXPECT_FALSE(view->dirty) << "moving the focus does not need a refit";
    EXPECT_EQ(view->vp_x, 1.0f);
}

// The focal length is the virtual width, 854, and a point moves toward the focus by f / (f + z).
// At z = 854 that is one half: 427 + (100 - 427) / 2 = 263.5. At z = -427 it is 2: 240 + 60 * 2 =
// 360. From z = -f on there is no projection, and -65536 is returned in its place.
TEST_F(ViewTest, ProjectionTowardTheVanishingPoint)
{
    r7f_current_view = make(0, 0, 854, 480, FILL);
    EXPECT_EQ(r7f_project_x(100, 0), 100.0f);
    EXPECT_EQ(r7f_project_y(33, 0), 33.0f);
    EXPECT_EQ(r7f_project_x(100, -854), -65536.0f);
    EXPECT_EQ(r7f_project_y(100, -900), -65536.0f);
    EXPECT_FLOAT_EQ(r7f_project_x(100, 854), 263.5f) << "z = f is halfway to the vanishing point";
    EXPECT_FLOAT_EQ(r7f_project_y(300, -427), 360.0f) << "z = -f/2 doubles the distance";
}

TEST_F(ViewTest, ProjectCoordinatesBehindTheEyeChangesNothing)
{
    float x = 5, y = 7;
    EXPECT_FALSE(r7f_project_coordinates(100, 0, 0, &x, &y, -100));
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 7.0f);
    // With f = 100 and z = 100 the factor is one half, so 5 becomes 2.5. Either pointer may be
    // null, and the other coordinate is still projected.
    EXPECT_TRUE(r7f_project_coordinates(100, 0, 0, &x, nullptr, 100));
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_EQ(y, 7.0f);
    EXPECT_TRUE(r7f_project_coordinates(100, 0, 0, nullptr, nullptr, 0));
}

TEST_F(ViewTest, DistanceIsEuclidean)
{
    EXPECT_FLOAT_EQ(r7f_distance(1, 2, 4, 6), 5.0f);
}

// Where a virtual point of the child lands on the display, by way of the parent.
void draw_through(const R7F_VIEW *parent, const R7F_VIEW *child, float *x, float *y)
{
    *x = child->translate_x + *x * child->scale_x;
    *y = child->translate_y + *y * child->scale_y;
    *x = parent->translate_x + *x * parent->scale_x;
    *y = parent->translate_y + *y * parent->scale_y;
}

// The composed mapping has to equal drawing through the child and then the parent. The child's
// scale is 0.5, so its origin lands at 319.25 + 100 * 2.25 = 544.25 across. The point -20, 500
// lies outside the virtual screen and shows that the mapping does not clamp.
TEST_F(ViewTest, InputMappingInvertsTheDrawnPoint)
{
    R7F_VIEW *parent = make(0, 0, 2560, 1080, FILL, MIN_ASPECT, MAX_ASPECT);
    R7F_VIEW *child = make(100, 50, 427, 240, 0);
    r7f_get_view_transformation(parent);
    r7f_get_view_transformation(child);
    const float points[][2] = {{0, 0}, {854, 480}, {179, 72}, {-20, 500}};
    for(auto &p : points)
    {
        float x = p[0], y = p[1];
        draw_through(parent, child, &x, &y);
        R7F_VIEW_MAPPING m = _r7f_compose_views(parent, child);
        EXPECT_NEAR((x - m.translate_x) / m.scale_x, p[0], 1e-3f);
        EXPECT_NEAR((y - m.translate_y) / m.scale_y, p[1], 1e-3f);

        ALLEGRO_TRANSFORM t;
        _r7f_build_view_transform(&t, m);
        float tx = p[0], ty = p[1];
        al_transform_coordinates(&t, &tx, &ty);
        EXPECT_NEAR(tx, x, 1e-3f);
        EXPECT_NEAR(ty, y, 1e-3f);
    }
    // A view composed with itself gives its own mapping, not one applied twice: the scale stays
    // 2.25 instead of 5.0625.
    R7F_VIEW_MAPPING own = _r7f_compose_views(parent, parent);
    EXPECT_EQ(own.translate_x, parent->translate_x);
    EXPECT_EQ(own.scale_x, parent->scale_x);
}

// Selecting and clipping need Allegro's state and a target bitmap, not a display.
class ViewSelectTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // The base goes first because make() below relies on the virtual size. Allegro must be
        // running before the bitmap is created, and the bitmap must be the target before any test
        // selects a view, as transform and clipping belong to the target.
        ViewTest::SetUp();
        ASSERT_TRUE(al_init());
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        target = al_create_bitmap(1920, 1080);
        ASSERT_NE(target, nullptr);
        al_set_target_bitmap(target);
        r7f_default_view = make(0, 0, 1920, 1080, FILL, MIN_ASPECT, MAX_ASPECT);
    }
    void TearDown() override
    {
        al_set_target_bitmap(nullptr);
        al_destroy_bitmap(target);
        ViewTest::TearDown();
    }
    ALLEGRO_BITMAP *target = nullptr;
};

// The child covers the parent's virtual screen at scale 1 without offset, so the composed
// transform equals the parent's. Its visible edges remain its own, 0 to 854, although the parent
// crops a third of a unit on each side.
TEST_F(ViewSelectTest, ChildOfTheVirtualSizeMapsLikeTheDefaultView)
{
    R7F_VIEW *child = make(0, 0, 854, 480, FILL);
    r7f_select_view(child);
    EXPECT_EQ(r7f_get_current_view(), child);
    EXPECT_TRUE(r7f_default_view->dirty) << "a parent keeps its mark";
    EXPECT_FALSE(child->dirty);
    ALLEGRO_TRANSFORM child_transform = child->transform;

    r7f_select_view(r7f_default_view);
    EXPECT_FALSE(r7f_default_view->dirty);
    for(int i = 0; i < 4; i++)
        for(int j = 0; j < 4; j++)
            EXPECT_NEAR(child_transform.m[i][j], r7f_default_view->transform.m[i][j], 1e-5f);
    EXPECT_EQ(child->visible_left, 0.0f);
    EXPECT_EQ(child->visible_right, 854.0f);
}

// The child's position is scaled by the parent: its origin lands at -0.75 + 427 * 2.25 = 960. Its
// far corner is 427 parent units further on, at 1920.75.
TEST_F(ViewSelectTest, ChildIsPlacedInParentUnits)
{
    R7F_VIEW *child = make(427, 240, 427, 240, 0);
    r7f_select_view(child);
    float x = 0, y = 0;
    al_transform_coordinates(al_get_current_transform(), &x, &y);
    EXPECT_NEAR(x, -0.75f + 427 * 2.25f, 1e-3f);
    EXPECT_NEAR(y, 240 * 2.25f, 1e-3f);
    x = 854;
    y = 480;
    al_transform_coordinates(al_get_current_transform(), &x, &y);
    EXPECT_NEAR(x, -0.75f + 854 * 2.25f, 1e-3f);
    EXPECT_NEAR(y, 1080, 1e-3f);
}

TEST_F(ViewSelectTest, SelectingClipsToTheVisibleRegion)
{
    // With the upper limit gone, the lower 4:3 limit still applies and gives bars of 96.22 pixels.
    // The clipping in whole pixels is then 576 high, for a picture of 575.55.
    r7f_default_view->max_aspect = 0;
    r7f_adjust_view(r7f_default_view, 0, 0, 1024, 768, 427, 240, FILL);
    r7f_select_view(r7f_default_view);
    int x, y, w, h;
    al_get_clipping_rectangle(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 96);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 576);
}

TEST_F(ViewSelectTest, ClippingClampsToTheVisibleEdges)
{
    r7f_default_view->min_aspect = r7f_default_view->max_aspect = 0;
    r7f_adjust_view(r7f_default_view, 0, 0, 1024, 768, 427, 240, FILL);
    r7f_select_view(r7f_default_view);  // left edge 107, right 747, scale 1.6
    int x, y, w, h;
    // Clamping moves x from -50 to 107 but leaves the width at 100 units, hence 160 pixels and not
    // the part that would remain to the right of the edge.
    r7f_set_clipping_rectangle(-50, 10, 100, 20);
    al_get_clipping_rectangle(&x, &y, &w, &h);
    EXPECT_EQ(x, 0) << "x clamps to the visible left edge, drawn at the display's left";
    EXPECT_EQ(y, 16);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 32);

    r7f_set_clipping_rectangle(900, 0, 0, 0);
    al_get_clipping_rectangle(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1024) << "zero size means the whole visible region";
    EXPECT_EQ(h, 768);
}

// Selecting an input view computes its fit, 427 / 854 = 0.5, and clears its mark, but drawing goes
// on in the view selected before.
TEST_F(ViewSelectTest, DirtyInputViewIsFittedWithoutTakingTheCurrentView)
{
    R7F_VIEW *child = make(0, 0, 427, 240, 0);
    r7f_select_view(r7f_default_view);
    r7f_select_input_view(child);
    EXPECT_EQ(r7f_get_current_view(), r7f_default_view);
    EXPECT_FALSE(child->dirty);
    EXPECT_NEAR(child->scale_x, 0.5f, 1e-6f);
}

TEST_F(ViewSelectTest, SelectingWithoutADefaultViewDoesNothing)
{
    // The view is still in the fixture's list, so it is destroyed even though the default pointer
    // no longer refers to it.
    R7F_VIEW *view = r7f_default_view;
    r7f_default_view = nullptr;
    r7f_select_view(nullptr);
    r7f_select_input_view(view);
    EXPECT_EQ(r7f_get_current_view(), nullptr);
}

}  // namespace
