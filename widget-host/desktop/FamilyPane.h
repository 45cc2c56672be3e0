#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/widgets/WidgetFamily.h"
#include "widget-host/geometry/DeviceGeometry.h"
#include "widget-host/geometry/Point.h"
#include "widget-host/paint/Canvas.h"
#include "widget-host/paint/ChangedPixels.h"
#include "widget-host/paint/Wallpaper.h"
#include "widget-host/paint/WidgetRenderTree.h"
#include "widget-host/screen/HomeScreen.h"

namespace platform {

// One family's widget in the desktop window: its picture, painted at the
// screen's scale from the home screen's render tree, and over it a focusable
// button for the widget and one for each of its buttons, named as the page
// names them. A click is a tap at its point; from the keyboard, Enter on a
// button taps its middle and Enter on the widget opens it. What is pressed
// looks pressed as on the page until the next picture comes. A picture of the
// entry shown is drawn over the first as the part where they differ (the live
// bar), so the display redraws that part alone.
class FamilyPane {
 public:
  struct Actions {
    // A point in points, on the picture of that entry (HomeScreen::entryGeneration).
    std::function<void(WidgetFamily, Point, std::uint64_t)> tap;
    std::function<void(WidgetFamily)> open;
  };

  // `seeThrough`: the display shows the desktop through the window; where it
  // cannot, a lock-screen widget is drawn over the stand-in wallpaper, as `render` draws it.
  FamilyPane(WidgetFamily family, const FamilyGeometry& geometry, bool seeThrough, Actions actions);
  ~FamilyPane();
  FamilyPane(const FamilyPane&) = delete;
  FamilyPane& operator=(const FamilyPane&) = delete;

  WidgetFamily family() const { return family_; }
  // The pane's top widget, owned by whatever it is put in.
  GtkWidget* widget() const { return overlay_; }

  // Shows the tree at `moment`, painting only when that picture differs from the one shown.
  void show(const WidgetRenderTree& tree, std::uint64_t entryGeneration, Date moment);
  // The widget's label and buttons, brought up to date in place so focus stays where it is.
  void showFace(const HomeScreen::Face& face);

 private:
  // What the picture shown was painted from; an equal one paints the same pixels.
  struct Painted {
    std::uint64_t entryGeneration;
    int scale;
    DrawnStep step;
    bool operator==(const Painted&) const = default;
  };

  static void draw(GtkDrawingArea* area, cairo_t* cairo, int width, int height, gpointer self);
  static void drawPatch(GtkDrawingArea* area, cairo_t* cairo, int width, int height, gpointer self);
  static gboolean placeButton(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* place,
                              gpointer self);
  static void pointerPressed(GtkGestureClick* gesture, int presses, double x, double y,
                             gpointer self);
  static void pointerReleased(GtkGestureClick* gesture, int presses, double x, double y,
                              gpointer self);
  static void dragged(GtkGestureDrag* gesture, double dx, double dy, gpointer self);
  static void buttonClicked(GtkButton* button, gpointer self);
  static gboolean keyPressed(GtkEventControllerKey* keys, guint key, guint code,
                             GdkModifierType state, gpointer self);
  static gboolean releaseLater(gpointer self);

  // What a press at `point` presses: the button under it, else the widget.
  void pressAt(Point point);
  void press(GtkWidget* button);
  void pressWidget();
  void release();
  const HomeScreen::Button* buttonAt(Point point) const;

  WidgetFamily family_;
  FamilyGeometry geometry_;
  Backdrop backdrop_;
  Actions actions_;
  GtkWidget* overlay_;
  GtkWidget* area_;
  GtkWidget* patchArea_;
  GtkGesture* click_;
  // The entry's first picture at this scale, which the pane shows, and the latest, whose
  // part that differs from it shows over it.
  std::shared_ptr<const Canvas> base_;
  std::shared_ptr<const Canvas> latest_;
  std::optional<PixelRect> patch_;
  std::optional<Painted> painted_;
  HomeScreen::Face face_;
  std::map<std::string, GtkWidget*> buttons_;  // by intent
  // Where the pointer went down, until it comes up or drags the window.
  std::optional<Point> pressedAt_;
  GtkWidget* pressedButton_ = nullptr;
  bool widgetPressed_ = false;
  guint releaseTimer_ = 0;
};

}  // namespace platform
