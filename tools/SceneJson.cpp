/*
 * Writes the scene's values, and each cube's state per frame, as single-line JSON. JsonObject
 * appends "name": value pairs in call order and Close ends the object. Names and string values are
 * copied without escaping. TraceJson builds one object per cube and passes the array through Raw
 * unquoted.
 */
#include "SceneJson.h"

#include <cstdio>

namespace quarlo {
namespace {

std::string Real(long double value) {
  char text[64];
  // Up to 17 significant digits let a double come back exactly. For example, 0.1 prints as
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17Lg", value);
  return text;
}

class JsonObject {
 public:
  JsonObject& Int(const char* name, long long value) { return Raw(name, std::to_string(value)); }
  JsonObject& Number(const char* name, long double value) { return Raw(name, Real(value)); }
  JsonObject& Bool(const char* name, bool value) { return Raw(name, value ? "true" : "false"); }
  JsonObject& String(const char* name, const std::string& value) {
    return Raw(name, '"' + value + '"');  // only '0' and '1' ever appear here
  }
  JsonObject& Raw(const char* name, const std::string& value) {
    // The first pair opens the brace and each later pair is joined by ", ".
    m_text += m_text.empty() ? "{" : ", ";
    m_text += '"';
    m_text += name;
    m_text += "\": ";
    m_text += value;
    return *this;
  }
  // An object with no pairs closes as "{}".
  [[nodiscard]] std::string Close() const { return m_text.empty() ? "{}" : m_text + "}"; }

 private:
  std::string m_text;
};

}  // namespace

std::string SceneJson(const Scene& scene) {
  return JsonObject()
      .Int("NumCubes", scene.NumCubes)
      .Bool("Rendered", scene.Rendered)
      .Number("SpinLimit", scene.SpinLimit)
      .Int("MaxThrow", scene.MaxThrow)
      .Int("SceneHeight", scene.SceneHeight)
      .Int("BeatFrames", scene.BeatFrames)
      .Int("CubeSize", scene.CubeSize)
      .Int("HandGap", scene.HandGap)
      .Int("ArcWidth", scene.ArcWidth)
      .Number("CubeRadius", scene.CubeRadius)
      .Number("Gravity", scene.Gravity)
      .Int("FrameWidth", scene.FrameBitmap.Width())
      .Int("FrameHeight", scene.FrameBitmap.Height())
      .Int("ImageLeft", scene.ImageLeft)
      .Int("PenWidth", scene.FrameBitmap.Canvas().Pen.Width)
      .Int("LeftHandX", scene.LeftHandX)
      .Int("RightHandX", scene.RightHandX)
      .String("JuggleState", scene.JuggleState)
      .Int("LastThrow", scene.LastThrow)
      .Close();
}

std::string TraceJson(const Scene& scene, long long frame) {
  std::string cubes = "[";
  for (const TCube& cube : scene.Cubes) {
    // A size above 1 means the array holds more than its "[", so a comma is needed. With no cubes
    // the result is "[]".
    if (cubes.size() > 1) cubes += ", ";
    cubes += JsonObject()
                 .Number("X", cube.X)
                 .Number("Y", cube.Y)
                 .Number("Z", cube.Z)
                 .Int("Tick", cube.Tick)
                 .Int("Throw", cube.Throw)
                 .Int("Hand", cube.Hand)
                 .Int("FlightFrames", cube.FlightFrames)
                 .Int("FarCorner", cube.FarCorner)
                 .Number("SpinX", cube.SpinX)
                 .Number("SpinY", cube.SpinY)
                 .Number("SpinZ", cube.SpinZ)
                 .Int("Hue", cube.Hue)
                 .Close();
  }
  cubes += "]";
  // Raw is used because the cubes text is already JSON and must not be quoted.
  return JsonObject()
      .Int("frame", frame)
      .String("JuggleState", scene.JuggleState)
      .Int("LastThrow", scene.LastThrow)
      .Raw("cubes", cubes)
      .Close();
}

}  // namespace quarlo
