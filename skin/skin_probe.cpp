/*
 * Passes each skin question on to PropertiesImpl: the header checks and the well-formedness check
 * go to its static functions, while probe_skin builds a temporary instance and copies its answers
 * into a plain struct.
 */
#include "skin/skin_probe.h"

#include "skin/properties_impl.h"

namespace zazaviz {

bool skin_fits_device(const std::u16string& path, const std::u16string& app_name, Size screen) {
  return PropertiesImpl::fits_device(path, app_name, screen);
}

bool skin_fits_device(const std::u16string& path, const std::u16string& app_name,
                      std::int32_t width, std::int32_t height, bool smartphone) {
  return PropertiesImpl::fits_device(path, app_name, width, height, smartphone);
}

bool skin_well_formed(const std::u16string& path) {
  return PropertiesImpl::well_formed(path);
}

SkinProbe probe_skin(const std::u16string& path, bool smartphone, Size screen,
                     const std::u16string* form) {
  PropertiesImpl impl(path, SkinDevice::for_device(smartphone, screen));
  SkinProbe probe;
  probe.valid = impl.valid();
  probe.scale = impl.scale();
  // The form is chosen before report() is read, so that the report covers the choice.
  if (form && impl.valid()) probe.form = impl.chosen_form_name(*form);
  probe.report = impl.report();
  return probe;
}

}  // namespace zazaviz
