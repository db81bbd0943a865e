/*
 * Finds the marked code blocks and tables in the guide's Markdown and turns them into plug-in
 * calls with concrete arguments. GuideParse cuts the text into GuidePart records, and the table
 * readers pick theirs by tag. Recipe rows run the recipe's own code through RbRun, while picture
 * and photograph rows evaluate their cells through RbEvaluate. What they take from it are the
 * calls recorded in the RbScope, not pictures. Rotation calls, from recipes and tiles alike, pass
 * through GuideRotateArgsOf for their type checks. Failures return false with a reason, to which
 * the outer readers add the row or the path.
 */
#include "guide_doc.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Carriage returns count as blanks here, so lines of a file with CRLF ends compare like lines with
// plain LF ends.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// compare clamps the count to the text's length, so a text shorter than the prefix is simply
// unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// "<!-- checked: TAG -->" -> TAG; "" for any other line.
std::string MarkerTag(const std::string& line) {
  const std::string open = "<!-- checked:", close = "-->";
  std::string text = Trim(line);
  // A text shorter than opener and closer together is no marker. The test also keeps the length
  // computed below from wrapping round below zero.
  if (!StartsWith(text, open) || text.size() < open.size() + close.size() ||
      text.compare(text.size() - close.size(), close.size(), close) != 0) {
    return std::string();
  }
  // A marker with nothing between opener and closer gives "", which GuideParse treats like an
  // unmarked line.
  return Trim(text.substr(open.size(), text.size() - open.size() - close.size()));
}

// Takes off one outer pipe at each end before splitting, so "| a | b |" gives "a" and "b" with no
// empty cells around them. An empty last cell is kept if it has a space in it: "| a | |" gives two
// cells, "| a ||" one. A pipe inside backticks still splits.
std::vector<std::string> TableCells(const std::string& line) {
  std::string text = Trim(line);
  if (!text.empty() && text.front() == '|') text.erase(0, 1);
  if (!text.empty() && text.back() == '|') text.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream split(text);
  while (std::getline(split, cell, '|')) {
    cell = Trim(cell);
    // The size test leaves a cell that is a lone backtick as it is.
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') {
      cell = cell.substr(1, cell.size() - 2);
    }
    cells.push_back(cell);
  }
  return cells;
}

// A blank line passes too, so the caller asks this just for the line below a table's header.
bool IsSeparatorRow(const std::string& line) {
  return Trim(line).find_first_not_of("|-: ") == std::string::npos;
}

}  // namespace

// One pass over the lines, in which i jumps to the last line of the block just read. Marker text
// inside a code block is therefore taken as code. Parts read before a failure stay in *parts.
bool GuideParse(const std::string& text, std::vector<GuidePart>* parts, std::string* error) {
  std::vector<std::string> lines;
  std::istringstream input(text);
  std::string line;
  while (std::getline(input, line)) lines.push_back(line);

  for (size_t i = 0; i < lines.size(); ++i) {
    std::string tag = MarkerTag(lines[i]);
    if (tag.empty()) continue;
    GuidePart part;
    part.tag = tag;
    part.line = int(i + 1);
    size_t j = i + 1;
    while (j < lines.size() && Trim(lines[j]).empty()) ++j;
    std::string where = "line " + std::to_string(part.line) + " (" + tag + ")";
    // Comparing the prefix alone lets the opening fence carry a language word after its backticks.
    if (j < lines.size() && StartsWith(Trim(lines[j]), "```")) {
      size_t k = j + 1;
      while (k < lines.size() && !StartsWith(Trim(lines[k]), "```")) {
        // Code lines are kept untrimmed, so a carriage return of a CRLF file stays in; Tokenize
        // skips it.
        part.code += lines[k] + "\n";
        ++k;
      }
      if (k == lines.size()) {
        *error = where + ": the code block is not closed";
        return false;
      }
      // k is the closing fence, and the loop's ++i steps past it.
      i = k;
    } else if (j < lines.size() && StartsWith(Trim(lines[j]), "|")) {
      size_t k = j;
      for (; k < lines.size() && StartsWith(Trim(lines[k]), "|"); ++k) {
        // A later row made of dashes alone is data and is kept.
        if (k == j + 1 && IsSeparatorRow(lines[k])) continue;
        part.rows.push_back(TableCells(lines[k]));
      }
      // k is the first line after the table. Stepping back one makes the loop's ++i land on it,
      // since it may itself be a marker.
      i = k - 1;
    } else {
      *error = where + ": the marker is followed by neither a code block nor a table";
      return false;
    }
    parts->push_back(part);
  }
  return true;
}

// Opened in binary so that the same bytes reach GuideParse on every platform.
bool GuideRead(const std::string& path, std::vector<GuidePart>* parts, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (!GuideParse(text.str(), parts, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// The pointers refer to elements of parts and hold only while that vector is neither changed nor
// destroyed.
std::vector<const GuidePart*> GuideFind(const std::vector<GuidePart>& parts,
                                        const std::string& tag) {
  std::vector<const GuidePart*> found;
  for (const GuidePart& part : parts) {
    if (part.tag == tag) found.push_back(&part);
  }
  return found;
}

// The method's name is compared with its case, as the call records it as written. *args is written
// after all the checks have passed, so a refused call leaves it untouched.
bool GuideRotateArgsOf(const RbCall& call, GuideRotateArgs* args, std::string* error) {
  if (call.method != "vor_Rotate" && call.method != "vor_QTRotate") {
    *error = call.method + " is not a rotation";
    return false;
  }
  if (call.arguments.size() != 8) {
    *error = call.method + " takes 8 arguments, not " + std::to_string(call.arguments.size());
    return false;
  }
  const char* const kNames[8] = {"Angle", "rCx", "rCy", "spL", "spT", "dpW", "dpH", "Bgc"};
  for (size_t i = 0; i < 8; ++i) {
    RbType type = call.arguments[i].type;
    bool fits = i < 3   ? (type == RbType::kDouble || type == RbType::kInteger)
                : i < 7 ? type == RbType::kInteger
                        : type == RbType::kColor;
    if (!fits) {
      *error = std::string(kNames[i]) + " given " + RbTypeWithArticle(type);
      return false;
    }
  }
  const std::vector<RbValue>& a = call.arguments;
  args->angle = a[0].number;
  args->rCx = a[1].number;
  args->rCy = a[2].number;
  args->spL = int32_t(a[3].number);
  args->spT = int32_t(a[4].number);
  args->dpW = int32_t(a[5].number);
  args->dpH = int32_t(a[6].number);
  args->bgc = uint32_t(a[7].number);
  return true;
}

// 17 significant digits bring a double back exactly when read again. The buffer holds the longest
// case: three doubles of 24 characters, four integers of 11, a colour of 10, seven spaces and the
// end make 134.
std::string GuideRotateArgsText(const GuideRotateArgs& args) {
  char text[160];
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g %d %d %d %d 0x%06X", args.angle, args.rCx,
                args.rCy, int(args.spL), int(args.spT), int(args.dpW), int(args.dpH),
                unsigned(args.bgc));
  return text;
}

// The inputs and the code share one fresh scope, so an input may use "pic" or an input before it,
// and nothing carries over from one run to the next.
bool GuideRunRecipe(const std::string& code, int32_t width, int32_t height,
                    const std::vector<std::string>& inputs, GuideRotateArgs* args,
                    std::string* error) {
  RbScope scope;
  RbSetPicture(&scope, "pic", width, height);
  for (const std::string& input : inputs) {
    size_t equals = input.find('=');
    // Without '=' this is the whole text. The test below refuses it before substr(equals + 1) is
    // reached.
    std::string name = Trim(input.substr(0, equals));
    RbValue value;
    if (equals == std::string::npos || name.empty() ||
        !RbEvaluate(input.substr(equals + 1), &scope, &value, error)) {
      *error = "input \"" + input + "\" is not NAME = NUMBER";
      return false;
    }
    // The value keeps the type of its literal: "a = 30" gives an Integer, "a = 30.0" a Double.
    RbSetValue(&scope, name, value);
  }
  if (!RbRun(code, &scope, error)) return false;
  // Counts over the whole scope, so a plug-in call made while evaluating an input counts as well.
  if (scope.calls.size() != 1) {
    *error = "the recipe makes " + std::to_string(scope.calls.size()) + " plug-in calls, not 1";
    return false;
  }
  return GuideRotateArgsOf(scope.calls[0], args, error);
}

bool GuideParseSize(const std::string& text, int32_t* width, int32_t* height) {
  // "W × H" with the multiplication sign (UTF-8 C3 97) or a plain x.
  std::string normal = text;
  // The sign is two bytes, and %c reads one, so it becomes a plain x first.
  size_t times = normal.find("\xC3\x97");
  if (times != std::string::npos) normal.replace(times, 2, "x");
  int w = 0, h = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to fail: "120 x 80 px" fills extra, gives 4 and is refused.
  if (std::sscanf(normal.c_str(), " %d %c %d %c", &w, &x, &h, &extra) != 3 || x != 'x') {
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

std::vector<std::string> GuideSplitInputs(const std::string& text) {
  std::vector<std::string> inputs;
  std::string trimmed = Trim(text);
  // The last literal is the em dash in UTF-8.
  if (trimmed.empty() || trimmed == "-" || trimmed == "\xE2\x80\x94") return inputs;
  std::istringstream split(trimmed);
  std::string one;
  while (std::getline(split, one, ',')) inputs.push_back(Trim(one));
  return inputs;
}

// An empty block, or a table under this tag, is refused like a missing one.
bool GuideRecipeCode(const std::vector<GuidePart>& parts, const std::string& recipe,
                     std::string* code, std::string* error) {
  std::vector<const GuidePart*> found = GuideFind(parts, "recipe " + recipe);
  if (found.size() != 1 || found[0]->code.empty()) {
    *error = "no single code block marked \"recipe " + recipe + "\"";
    return false;
  }
  *code = found[0]->code;
  return true;
}

// Runs the recipe anew for each row. The printed call is kept as text beside the computed
// arguments; the two are not compared here.
bool GuideRecipeExamples(const std::vector<GuidePart>& parts,
                         std::vector<GuideRecipeExample>* examples, std::string* error) {
  std::vector<const GuidePart*> tables = GuideFind(parts, "recipe examples");
  if (tables.size() != 1 || tables[0]->rows.size() < 2) {
    *error = "no table marked \"recipe examples\"";
    return false;
  }
  const GuidePart& table = *tables[0];
  for (size_t r = 1; r < table.rows.size(); ++r) {
    const std::vector<std::string>& row = table.rows[r];
    std::string where = "recipe examples, row " + std::to_string(r);
    GuideRecipeExample example;
    if (row.size() != 4 || !GuideParseSize(row[1], &example.width, &example.height)) {
      *error = where + ": not | recipe | W × H | inputs | call |";
      return false;
    }
    example.recipe = row[0];
    example.inputs = GuideSplitInputs(row[2]);
    example.call = row[3];
    std::string code;
    if (!GuideRecipeCode(parts, example.recipe, &code, error) ||
        !GuideRunRecipe(code, example.width, example.height, example.inputs, &example.args,
                        error)) {
      *error = where + ": " + *error;
      return false;
    }
    examples->push_back(example);
  }
  return true;
}

// A guide without such tables gives no tiles and still succeeds.
bool GuidePictureTiles(const std::vector<GuidePart>& parts, std::vector<GuideTile>* tiles,
                       std::string* error) {
  const std::string prefix = "picture ";
  for (const GuidePart& part : parts) {
    if (!StartsWith(part.tag, prefix)) continue;
    for (size_t r = 1; r < part.rows.size(); ++r) {
      const std::vector<std::string>& row = part.rows[r];
      std::string where = part.tag + ", row " + std::to_string(r);
      if (row.size() != 9) {
        *error = where + ": not | tile | Angle | rCx | rCy | spL | spT | dpW | dpH | Bgc |";
        return false;
      }
      // The eight cells become a made-up vor_Rotate call, so that GuideRotateArgsOf checks their
      // types. With an empty scope, a cell that names a variable fails.
      RbScope scope;
      RbCall call;
      call.method = "vor_Rotate";
      for (size_t c = 1; c < row.size(); ++c) {
        RbValue value;
        if (!RbEvaluate(row[c], &scope, &value, error)) {
          *error = where + ": " + *error;
          return false;
        }
        call.arguments.push_back(value);
      }
      GuideTile tile;
      tile.picture = part.tag.substr(prefix.size());
      tile.label = row[0];
      if (!GuideRotateArgsOf(call, &tile.args, error)) {
        *error = where + ": " + *error;
        return false;
      }
      tiles->push_back(tile);
    }
  }
  return true;
}

namespace {

// One row's call on a picture of the scope, recorded; false with a reason
// unless the text is exactly one plug-in call on a named picture.
bool PhotoCall(const std::string& text, RbScope* scope, const std::map<int, std::string>& names,
               GuidePhotoStep* step, std::string* error) {
  RbValue value;
  // The scope still holds the calls of earlier rows, so just the growth is compared.
  const size_t before = scope->calls.size();
  if (!RbEvaluate(text, scope, &value, error)) return false;
  if (scope->calls.size() != before + 1 || value.type != RbType::kPicture) {
    *error = text + ": not one plug-in call that gives a picture";
    return false;
  }
  step->call = scope->calls.back();
  // The call knows its receiver by picture index; the map gives back the name in the guide's
  // spelling, whatever case the call used.
  auto receiver = names.find(step->call.receiver);
  if (receiver == names.end()) {
    *error = text + ": not made on a picture named in a row above";
    return false;
  }
  step->receiver = receiver->second;
  step->text = text;
  return true;
}

}  // namespace

// Both tables run in one scope, so a detail row can call on any picture the photograph's rows
// named.
bool GuidePhotoSteps(const std::vector<GuidePart>& parts, std::vector<GuidePhotoStep>* steps,
                     std::string* error) {
  std::vector<const GuidePart*> photo = GuideFind(parts, "photograph");
  std::vector<const GuidePart*> detail = GuideFind(parts, "resampling detail");
  if (photo.size() != 1 || photo[0]->rows.size() < 3 || detail.size() != 1 ||
      detail[0]->rows.size() < 2) {
    *error = "no single table marked \"photograph\" and one marked \"resampling detail\"";
    return false;
  }
  RbScope scope;
  std::map<int, std::string> names;  // by picture index
  // Registers a new picture with the size the guide prints, in place of the sizeless one the call
  // returned, so later rows can read its Width. The key is lowered because the scope stores names
  // that way.
  auto name = [&](const std::string& picture, int32_t width, int32_t height) {
    RbSetPicture(&scope, picture, width, height);
    std::string key = picture;
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    names[scope.variables[key].picture] = picture;
  };
  const std::vector<std::vector<std::string>>& rows = photo[0]->rows;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const std::string where = "photograph, row " + std::to_string(r);
    GuidePhotoStep step;
    int32_t width = 0, height = 0;
    if (row.size() != 3 || row[0].empty() || !GuideParseSize(row[2], &width, &height)) {
      *error = where + ": not | picture | made by | W × H |";
      return false;
    }
    step.group = "photograph";
    step.picture = row[0];
    step.figure = row[2];
    if (r > 1 && !PhotoCall(row[1], &scope, names, &step, error)) {
      *error = where + ": " + *error;
      return false;
    }
    // Named after its own call has run, so a row can't refer to the picture it makes.
    name(step.picture, width, height);
    steps->push_back(step);
  }
  for (size_t r = 1; r < detail[0]->rows.size(); ++r) {
    const std::vector<std::string>& row = detail[0]->rows[r];
    const std::string where = "resampling detail, row " + std::to_string(r);
    GuidePhotoStep step;
    if (row.size() != 4 || row[0].empty()) {
      *error = where + ": not | Resampling | name | call | count |";
      return false;
    }
    step.group = "resampling-detail";
    step.picture = "resampling-" + row[0];
    step.name = row[1];
    step.figure = row[3];
    if (!PhotoCall(row[2], &scope, names, &step, error)) {
      *error = where + ": " + *error;
      return false;
    }
    // Detail pictures are not named in the scope, so no row can build on them.
    steps->push_back(step);
  }
  return true;
}

std::string GuideCallArgsText(const RbCall& call) {
  std::string text;
  for (const RbValue& value : call.arguments) {
    char one[40];
    if (value.type == RbType::kColor) {
      std::snprintf(one, sizeof one, "0x%06X", unsigned(value.number));
    } else {
      std::snprintf(one, sizeof one, "%.17g", value.number);
    }
    text += (text.empty() ? "" : " ") + std::string(one);
  }
  return text;
}
