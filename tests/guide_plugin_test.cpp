// The user's guide's numbers against the real plug-in DLL, loaded into the
// substitute host: the declarations it prints are the ones the plug-in
// registers, in the same order, and every row of its table of results and
// error values is what the call gives.  Windows only.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "guide_doc.h"
#include "guide_parts.h"
#include "guide_words.h"
#include "host_demo.h"
#include "method_list.h"
#include "plugin_fixture.h"

namespace {

class GuideAgainstPlugin : public PluginTest {};

TEST_F(GuideAgainstPlugin, PrintsEveryDeclarationAsRegisteredInTheSameOrder) {
  std::vector<std::string> printed;
  for (const GuidePart* part : GuideFind(Guide(), "declaration")) {
    std::string text = part->code;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    printed.push_back(text);
  }
  std::vector<std::string> registered, known;
  for (const HostMethod& method : HostMethods()) registered.push_back(method.declaration);
  for (const MethodRow& c : kPictureMethods) known.push_back(c.declaration);
  known.push_back(kErrorMethodDeclaration);
  ASSERT_EQ(registered, known) << "the plug-in registers the methods the tests know";
  EXPECT_EQ(printed, registered);
}

TEST_F(GuideAgainstPlugin, EveryRowOfTheResultsTableIsWhatTheCallGives) {
  std::vector<const GuidePart*> tables = GuideFind(Guide(), "outcomes");
  ASSERT_EQ(tables.size(), 1u);
  const std::vector<std::vector<std::string>>& rows = tables[0]->rows;
  ASSERT_GT(rows.size(), 1u);
  PixelImage sample = DemoSamplePicture();
  ASSERT_EQ(sample.width, 120) << "the guide's pic is the 120 x 80 sample";
  ASSERT_EQ(sample.height, 80);
  HostPicture pic = HostPictureNew(sample);
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    ASSERT_EQ(row.size(), 3u) << "row " << r;
    SCOPED_TRACE(row[0]);
    RbScope scope;
    RbSetPicture(&scope, "pic", sample.width, sample.height);
    RbSetNilPicture(&scope, "none");
    RbValue value;
    std::string error;
    ASSERT_TRUE(RbEvaluate(row[0], &scope, &value, &error)) << error;
    ASSERT_EQ(scope.calls.size(), 1u);
    const RbCall& call = scope.calls[0];
    HostMethod method;
    ASSERT_TRUE(HostFindMethod(call.method, &method)) << call.method << " is not registered";
    ASSERT_TRUE(method.pictureMethod);
    std::vector<uint32_t> words;
    ASSERT_TRUE(CallWords(method, call, &words, &error)) << error;
    bool onNil = scope.pictures[size_t(call.receiver)].nil;

    HostPicture result = reinterpret_cast<HostPicture>(
        uintptr_t(HostCallWords(method, onNil ? nullptr : pic, words)));
    std::string got = "Nil";
    if (const PixelImage* image = HostPictureImage(result)) {
      std::ostringstream size;
      size << image->width << " \xC3\x97 " << image->height;
      got = size.str();
    }
    EXPECT_EQ(got, row[1]);
    EXPECT_EQ(std::to_string(Error()), row[2]);
    EXPECT_EQ(HostPictureImage(pic)->pixels, sample.pixels) << "the sample changed";
    if (result) HostPictureFree(result);
  }
  HostPictureFree(pic);
}

// The guide says only red, green and blue of Bgc count: a colour word with
// its top byte set gives the same picture, by vor_Rotate and by
// vor_RotateFit.
TEST_F(GuideAgainstPlugin, TheTopByteOfBgcIsIgnored) {
  HostPicture pic = HostPictureNew(DemoSamplePicture());
  std::vector<uint32_t> pixels[2];
  for (uint32_t top : {0x00u, 0xFFu}) {
    const uint32_t bgc = top << 24 | 0x3366CC;
    std::vector<uint32_t> fit = RotateWords(30, 0, 0, 0, 0, 0, 0, 0);
    fit.resize(2);  // Angle alone
    fit.push_back(bgc);
    for (const auto& [name, words] :
         {std::pair<const char*, std::vector<uint32_t>>{
              "vor_Rotate", RotateWords(30, 90.5, 70.5, 30, 30, 180, 140, bgc)},
          {"vor_RotateFit", fit}}) {
      HostPicture made = CallPicture(name, pic, words);
      ASSERT_NE(made, nullptr) << name;
      const std::vector<uint32_t>& got = HostPictureImage(made)->pixels;
      pixels[top ? 1 : 0].insert(pixels[top ? 1 : 0].end(), got.begin(), got.end());
      HostPictureFree(made);
    }
  }
  EXPECT_EQ(pixels[0], pixels[1]);
  HostPictureFree(pic);
}

// The demo's own canvas for a turned picture is the guide's fit recipe.
TEST(GuideAndDemo, TheDemoTurnsIntoTheFitRecipesCanvas) {
  std::string code, error;
  ASSERT_TRUE(GuideRecipeCode(Guide(), "fit", &code, &error)) << error;
  const struct { int32_t width, height; } kSizes[] = {{120, 80}, {1, 1}, {7, 30}, {64, 64}};
  for (auto size : kSizes) {
    for (double angle = -360; angle <= 360; angle += 2.5) {
      SCOPED_TRACE("a = " + std::to_string(angle) + " for " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      ExpectSameFit(DemoFitCanvas(angle, size.width, size.height),
                    GuideFitRecipeAt(code, size.width, size.height, angle));
    }
  }
}

}  // namespace
