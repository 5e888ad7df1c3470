#include "platform/accessibility.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

// GTK makes a widget's accessible object once, on first request, through the widget
// class's get_accessible function, from a type fixed for the whole class (every window of
// the toolkit shares one widget class). The type cannot be chosen per widget, and an
// accessible that offers an action or a value needs a type of its own. So the class's
// get_accessible is wrapped: a widget marked here gets an accessible of our types, made
// and kept by us; every other widget goes on to the toolkit's function as before.

namespace platform {
namespace {

using GetAccessibleFunction = AtkObject* (*)(GtkWidget*);

// What a marked widget tells assistive technology; kept on the widget, freed with it.
struct Exposure {
  AtkRole role = ATK_ROLE_UNKNOWN;
  std::string name;  // UTF-8
  wxWeakRef<wxWindow> window;
  std::function<void()> press;
  std::function<int()> value;
  int minimum = 0;
  int maximum = 0;
  AtkObject* accessible = nullptr;  // made on first request; one reference is ours

  Exposure() = default;
  Exposure(const Exposure&) = delete;
  Exposure& operator=(const Exposure&) = delete;
  // The accessible may outlive the widget (a reader may hold it): it is cut loose from
  // the widget first and then reports itself defunct.
  ~Exposure() {
    if (accessible == nullptr) return;
    gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), nullptr);
    g_object_unref(accessible);
  }
};

GQuark ExposureQuark() {
  static const GQuark quark = g_quark_from_static_string("zentrivo-accessible-exposure");
  return quark;
}

Exposure* ExposureOf(GtkWidget* widget) {
  if (widget == nullptr) return nullptr;
  return static_cast<Exposure*>(g_object_get_qdata(G_OBJECT(widget), ExposureQuark()));
}

void FreeExposure(gpointer exposure) { delete static_cast<Exposure*>(exposure); }

GtkWidget* WidgetOf(wxWindow* window) {
  return window == nullptr ? nullptr : static_cast<GtkWidget*>(window->GetHandle());
}

// The exposure of a live accessible's widget, or null once the widget is gone.
Exposure* ExposureOfAccessible(gpointer accessible) {
  return ExposureOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
}

// ---- the get_accessible wrapper

std::map<GType, GetAccessibleFunction>& WrappedClasses() {
  static std::map<GType, GetAccessibleFunction> wrapped;
  return wrapped;
}

AtkObject* GetAccessible(GtkWidget* widget);

// The toolkit's function for this widget: that of the nearest wrapped class it belongs to.
GetAccessibleFunction ToolkitGetAccessible(GtkWidget* widget) {
  const auto& wrapped = WrappedClasses();
  for (GType type = G_OBJECT_TYPE(widget); type != 0; type = g_type_parent(type)) {
    const auto found = wrapped.find(type);
    if (found != wrapped.end()) return found->second;
  }
  return nullptr;
}

AtkObject* CreateAccessible(GtkWidget* widget, GType type, const Exposure& exposure) {
  // As the toolkit makes its own: bound to the widget, then initialised for it.
  auto* accessible = ATK_OBJECT(g_object_new(type, "widget", widget, nullptr));
  atk_object_initialize(accessible, widget);
  atk_object_set_role(accessible, exposure.role);
  atk_object_set_name(accessible, exposure.name.c_str());
  return accessible;
}

GType PressableAccessibleType();
GType ValueAccessibleType();

AtkObject* GetAccessible(GtkWidget* widget) {
  Exposure* exposure = ExposureOf(widget);
  if (exposure == nullptr) {
    const GetAccessibleFunction toolkit = ToolkitGetAccessible(widget);
    return toolkit != nullptr ? toolkit(widget) : nullptr;
  }
  if (exposure->accessible == nullptr) {
    const GType type = exposure->value ? ValueAccessibleType() : PressableAccessibleType();
    exposure->accessible = CreateAccessible(widget, type, *exposure);
  }
  return exposure->accessible;
}

void WrapGetAccessible(GtkWidget* widget) {
  const GType type = G_OBJECT_TYPE(widget);
  auto& wrapped = WrappedClasses();
  if (wrapped.count(type) != 0) return;
  // The class reference is kept: the wrapper must stay in place.
  auto* widgetClass = GTK_WIDGET_CLASS(g_type_class_ref(type));
  if (widgetClass->get_accessible == &GetAccessible) return;  // inherited from a wrapped class
  wrapped[type] = widgetClass->get_accessible;
  widgetClass->get_accessible = &GetAccessible;
}

// ---- press: the AtkAction of buttons and links

// The event a press becomes on the window, handled there by the window's exposure.
wxDEFINE_EVENT(EVT_ACCESSIBLE_PRESS, wxCommandEvent);

// The toolkit runs its idle processing (deferred deletion of closed windows among it) after
// input events. A press through the accessibility bus comes with none, so it asks for that
// processing itself, as a click would have brought it.
void WakeUpIdle() {
  if (wxTheApp != nullptr) wxTheApp->WakeUpIdle();
}

void WakeUpIdleAfterClick(GtkButton*, gpointer) { WakeUpIdle(); }

// The conditions under which the platform lets a mouse click reach the window.
bool CanPress(wxWindow* window) { return window->IsEnabled() && window->IsShownOnScreen(); }

// A user-input event is held back while the event loop yields to other kinds of events
// only: a press then waits as a click waits.
bool UserInputHeldBack() {
  const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  return loop != nullptr && loop->IsYielding() &&
         !loop->IsEventAllowedInsideYield(wxEVT_CATEGORY_USER_INPUT);
}

gboolean DeliverPress(gpointer data) {
  auto* target = static_cast<wxWeakRef<wxWindow>*>(data);
  if (*target && UserInputHeldBack()) {
    // Not an idle callback: that would keep the loop's pending-events pass busy forever.
    g_timeout_add(10, DeliverPress, target);
    return G_SOURCE_REMOVE;
  }
  wxWindow* window = *target;
  delete target;
  if (window == nullptr || !CanPress(window)) return G_SOURCE_REMOVE;
  // Through the window's event handling, so that an exception in a handler is dealt with
  // as one raised by a click's handler.
  wxCommandEvent event(EVT_ACCESSIBLE_PRESS, window->GetId());
  event.SetEventObject(window);
  window->GetEventHandler()->SafelyProcessEvent(event);
  WakeUpIdle();
  return G_SOURCE_REMOVE;
}

void OnAccessiblePress(wxCommandEvent& event) {
  auto* window = static_cast<wxWindow*>(event.GetEventObject());
  Exposure* exposure = ExposureOf(WidgetOf(window));
  if (exposure != nullptr && exposure->press) exposure->press();
}

// Asked for over the accessibility bus; the press itself runs later from the event loop,
// where the toolkit also delivers clicks (and inside its yields, as clicks are), so the
// reader gets its answer before a long action starts.
gboolean DoAction(AtkAction* action, gint index) {
  Exposure* exposure = ExposureOfAccessible(action);
  if (index != 0 || exposure == nullptr || !exposure->window || !CanPress(exposure->window)) {
    return FALSE;
  }
  g_idle_add(DeliverPress, new wxWeakRef<wxWindow>(exposure->window.get()));
  return TRUE;
}

gint GetActionCount(AtkAction*) { return 1; }

const gchar* GetActionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

const gchar* GetActionDescription(AtkAction* action, gint index) {
  if (index != 0) return nullptr;
  Exposure* exposure = ExposureOfAccessible(action);
  if (exposure != nullptr && exposure->role == ATK_ROLE_LINK) return "Opens the link";
  return "Presses the button";
}

void InitActionInterface(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = DoAction;
  action->get_n_actions = GetActionCount;
  action->get_name = GetActionName;
  action->get_description = GetActionDescription;
}

// ---- value: the AtkValue of progress bars

double CurrentValue(gpointer accessible) {
  Exposure* exposure = ExposureOfAccessible(accessible);
  if (exposure == nullptr || !exposure->window || !exposure->value) return 0;
  return std::clamp(exposure->value(), exposure->minimum, exposure->maximum);
}

std::pair<double, double> ValueRange(gpointer accessible) {
  Exposure* exposure = ExposureOfAccessible(accessible);
  if (exposure == nullptr) return {0, 0};
  return {exposure->minimum, exposure->maximum};
}

void SetDouble(GValue* out, double number) {
  g_value_init(out, G_TYPE_DOUBLE);
  g_value_set_double(out, number);
}

void GetCurrentValue(AtkValue* value, GValue* out) { SetDouble(out, CurrentValue(value)); }
void GetMinimumValue(AtkValue* value, GValue* out) { SetDouble(out, ValueRange(value).first); }
void GetMaximumValue(AtkValue* value, GValue* out) { SetDouble(out, ValueRange(value).second); }

void GetValueAndText(AtkValue* value, gdouble* number, gchar** text) {
  if (number != nullptr) *number = CurrentValue(value);
  if (text != nullptr) *text = nullptr;
}

AtkRange* GetRange(AtkValue* value) {
  const auto range = ValueRange(value);
  return atk_range_new(range.first, range.second, nullptr);
}

void InitValueInterface(gpointer iface, gpointer) {
  auto* value = static_cast<AtkValueIface*>(iface);
  value->get_current_value = GetCurrentValue;
  value->get_minimum_value = GetMinimumValue;
  value->get_maximum_value = GetMaximumValue;
  value->get_value_and_text = GetValueAndText;
  value->get_range = GetRange;
}

// ---- the accessible types: the toolkit's widget accessible plus one interface

GType RegisterAccessibleType(const char* name, GType interfaceType,
                             GInterfaceInitFunc initInterface) {
  GTypeInfo info{};
  info.class_size = sizeof(GtkWidgetAccessibleClass);
  info.instance_size = sizeof(GtkWidgetAccessible);
  const GType type = g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, name, &info,
                                            static_cast<GTypeFlags>(0));
  GInterfaceInfo interfaceInfo{};
  interfaceInfo.interface_init = initInterface;
  g_type_add_interface_static(type, interfaceType, &interfaceInfo);
  return type;
}

GType PressableAccessibleType() {
  static const GType type =
      RegisterAccessibleType("ZentrivoPressableAccessible", ATK_TYPE_ACTION, InitActionInterface);
  return type;
}

GType ValueAccessibleType() {
  static const GType type =
      RegisterAccessibleType("ZentrivoValueAccessible", ATK_TYPE_VALUE, InitValueInterface);
  return type;
}

// ---- marking

void Expose(wxWindow* window, Exposure* exposure) {
  GtkWidget* widget = WidgetOf(window);
  if (widget == nullptr) {
    delete exposure;
    return;
  }
  exposure->window = window;
  WrapGetAccessible(widget);
  g_object_set_qdata_full(G_OBJECT(widget), ExposureQuark(), exposure, FreeExposure);
}

void ExposePressable(wxWindow* window, AtkRole role, const wxString& name,
                     std::function<void()> press) {
  auto* exposure = new Exposure;
  exposure->role = role;
  exposure->name = name.utf8_string();
  exposure->press = std::move(press);
  Expose(window, exposure);
  window->Bind(EVT_ACCESSIBLE_PRESS, &OnAccessiblePress);
}

}  // namespace

void ExposeAsButton(wxWindow* window, const wxString& name, std::function<void()> press) {
  ExposePressable(window, ATK_ROLE_PUSH_BUTTON, name, std::move(press));
}

void ExposeAsLink(wxWindow* window, const wxString& name, std::function<void()> press) {
  ExposePressable(window, ATK_ROLE_LINK, name, std::move(press));
}

void ExposeAsProgressBar(wxWindow* window, int minimum, int maximum,
                         std::function<int()> value) {
  auto* exposure = new Exposure;
  exposure->role = ATK_ROLE_PROGRESS_BAR;
  exposure->value = std::move(value);
  exposure->minimum = minimum;
  exposure->maximum = maximum;
  Expose(window, exposure);
}

void AnnounceValueChange(wxWindow* window) {
  Exposure* exposure = ExposureOf(WidgetOf(window));
  // Before the first request nobody can be listening.
  if (exposure == nullptr || exposure->accessible == nullptr) return;
  g_object_notify(G_OBJECT(exposure->accessible), "accessible-value");
}

void ExposeAsDialog(wxWindow* window, const wxString& name) {
  GtkWidget* widget = WidgetOf(window);
  if (widget == nullptr) return;
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_role(accessible, ATK_ROLE_DIALOG);
  atk_object_set_name(accessible, name.utf8_str());
}

void ExposeNativeButton(wxWindow* button, const wxString& name) {
  GtkWidget* widget = WidgetOf(button);
  if (widget == nullptr) return;
  atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
  // The toolkit's own action clicks the button straight from the accessibility bus.
  if (GTK_IS_BUTTON(widget)) {
    g_signal_connect_after(widget, "clicked", G_CALLBACK(WakeUpIdleAfterClick), nullptr);
  }
}

}  // namespace platform
