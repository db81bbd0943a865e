/*
 * Describes the plug-in's methods to the host in constant records and hands them over when
 * REALPluginMain runs. Each method record pairs a function's address with the declaration text for
 * it, and the Picture methods reach the host as one table inside a class extension record. The
 * entry point stores the resolver, reports the record version, then registers the records through
 * calls that look up the host's functions with that stored resolver.
 */
#include "registration.h"

#include <iterator>

#include "methods.h"

const MethodRecord gErrorMethod = {reinterpret_cast<const void*>(&vor_GetImageTransError), nullptr,
                                   "vor_GetImageTransError as Integer"};

// The first nine records are the plug-in's original methods, in their order;
// its own follow.  A second name is a record that shares the function of
// an earlier one (vor_RotateRight, vor_RotateLeft, vor_QTRotate).
const MethodRecord gPictureMethods[] = {
    {reinterpret_cast<const void*>(&vor_FlipH), nullptr, "vor_FlipH as Picture"},
    {reinterpret_cast<const void*>(&vor_FlipV), nullptr, "vor_FlipV as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate90), nullptr, "vor_Rotate90 as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate90), nullptr, "vor_RotateRight as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate180), nullptr, "vor_Rotate180 as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate270), nullptr, "vor_Rotate270 as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate270), nullptr, "vor_RotateLeft as Picture"},
    {reinterpret_cast<const void*>(&vor_Rotate), nullptr,
     "vor_Rotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture"},
    {reinterpret_cast<const void*>(&vor_QTRotate), nullptr,
     "vor_QTRotate( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as Integer, "
     "dpW as Integer, dpH as Integer, Bgc as Color ) as Picture"},
    {reinterpret_cast<const void*>(&vor_Transpose), nullptr, "vor_Transpose as Picture"},
    {reinterpret_cast<const void*>(&vor_Transverse), nullptr, "vor_Transverse as Picture"},
    {reinterpret_cast<const void*>(&vor_RotateFit), nullptr,
     "vor_RotateFit( Angle as Double, Bgc as Color ) as Picture"},
    {reinterpret_cast<const void*>(&vor_Orient), nullptr,
     "vor_Orient( Tag as Integer ) as Picture"},
    {reinterpret_cast<const void*>(&vor_RotateWith), nullptr,
     "vor_RotateWith( Angle as Double, rCx as Double, rCy as Double, spL as Integer, spT as "
     "Integer, dpW as Integer, dpH as Integer, Bgc as Color, Resampling as Integer ) as Picture"},
    {reinterpret_cast<const void*>(&vor_RotateFitWith), nullptr,
     "vor_RotateFitWith( Angle as Double, Bgc as Color, Resampling as Integer ) as Picture"},
    {reinterpret_cast<const void*>(&vor_Straighten), nullptr,
     "vor_Straighten( Angle as Double, Resampling as Integer ) as Picture"},
};

// The count comes from the table itself, 16 records at present, so a method added there is
// registered without a change here. The empty braces leave their fields zeroed.
const ClassExtensionRecord gPictureExtension = {
    kHostRecordVersion, "Picture", {}, gPictureMethods, uint32_t(std::size(gPictureMethods)), {}};

// Either registration is skipped silently if the host does not offer its call, and the other still
// goes ahead.
void RegisterImageMethods() {
  PluginRegisterClassExtension(&gPictureExtension);
  PluginRegisterMethod(&gErrorMethod);
}

extern "C" void __cdecl REALPluginMain(HostResolver resolver) {
  // Must come before RegisterImageMethods, whose calls do nothing while no resolver is stored.
  HostCallsSetResolver(resolver);
  // Asked for directly, once: this call has no cache of its own.
  typedef void(__cdecl * RegisterPluginVersionFn)(int32_t);
  // A null resolver and a 0 answer both end as null here, so the version report is skipped and
  // registration still runs.
  void* registerVersion = resolver ? resolver("RegisterPluginVersion") : nullptr;
  if (registerVersion) {
    reinterpret_cast<RegisterPluginVersionFn>(registerVersion)(int32_t(kHostRecordVersion));
  }
  RegisterImageMethods();
}
