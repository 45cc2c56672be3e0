/*
 * Builds the frameless window: it decides whether the desktop can show through, installs the style
 * sheet and puts one pane per family into a row. The transparency answer comes first, because both
 * the window's CSS class and every pane's backdrop depend on it.
 */
#include "widget-host/desktop/DesktopWindow.h"

namespace platform {
namespace {

// 16 pt between widgets, as on the home screen.
constexpr int kGapPoints = 16;

// The page's looks: its dark backdrop, its yellow focus ring, its translucent pressed button.
constexpr const char* kStyle = R"css(
window.melodrift-desktop { background: none; }
window.melodrift-desktop.opaque { background: #0d0d10; }
.widget-face:focus-visible { outline: 3px solid #ffd60a; outline-offset: -3px; border-radius: 22px; }
.widget-face-accessory:focus-visible { outline: 3px solid #ffd60a; outline-offset: -3px; border-radius: 8px; }
button.widget-button { all: unset; border-radius: 999px; }
button.widget-button.pressed { background-color: rgba(255, 255, 255, 0.333); }
button.widget-button:focus-visible { outline: 3px solid #ffd60a; outline-offset: 2px; }
)css";

}  // namespace

DesktopWindow::DesktopWindow(const std::vector<WidgetFamily>& families,
                             const DeviceGeometry& device, const FamilyPane::Actions& actions)
    : window_(GTK_WINDOW(gtk_window_new())) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  // Both are needed: an alpha channel in the windows and a compositor that blends it.
  seeThrough_ = gdk_display_is_composited(display) && gdk_display_is_rgba(display);
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kStyle, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(style),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display keeps its own reference to the provider, so this one can go.
  g_object_unref(style);

  gtk_window_set_title(window_, "Melodrift widget");
  gtk_window_set_icon_name(window_, "melodrift-widget");
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_resizable(window_, FALSE);
  gtk_widget_add_css_class(GTK_WIDGET(window_), "melodrift-desktop");
  // The rule with the extra class is more specific, so its dark background wins over "none".
  if (!seeThrough_) gtk_widget_add_css_class(GTK_WIDGET(window_), "opaque");

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kGapPoints);
  for (const WidgetFamily family : families) {
    panes_.push_back(
        std::make_unique<FamilyPane>(family, device.family(family), seeThrough_, actions));
    gtk_box_append(GTK_BOX(row), panes_.back()->widget());
  }
  gtk_window_set_child(window_, row);
}

// Members are destroyed after this body, so panes_ is still whole while the window goes.
DesktopWindow::~DesktopWindow() {
  // The widgets go before the panes their signals call.
  gtk_window_destroy(window_);
}

}  // namespace platform
