import { mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import { getIconComponent, iconCategories, iconMap } from "./iconMap";

const GROUPS: [string, string][] = [
  [
    "General",
    "Home Settings Bell Star Heart Target Palette Clock Calendar Bookmark Info HelpCircle",
  ],
  [
    "Actions",
    "Play PlayCircle RefreshCw Save Trash Search Download Upload Edit Copy Share2 Filter",
  ],
  ["Status", "CheckCircle XCircle Activity Zap Flame Shield Lock Unlock Power Flag Award Trophy"],
  [
    "Files & Data",
    "Folder FileText FileSearch ClipboardList Layers Package Database HardDrive Cloud Image BookOpen",
  ],
  [
    "Dev & Tools",
    "Code Terminal GitCommitVerticalIcon Wrench Cpu Server Rocket Key Sliders Monitor Tag",
  ],
  [
    "Network & Comm",
    "Globe Wifi Mail MessageCircle User Users Camera Laptop Smile ThumbsUp Briefcase",
  ],
  [
    "Media & Entertainment",
    "Music Video Gamepad Map Headphones Mic FileVideo Film Compass Navigation",
  ],
  [
    "Commerce",
    "ShoppingCart CreditCard Gift DollarSign TrendingUp TrendingDown PieChart BarChart2",
  ],
  ["Other", "BarChart Kanban"],
];
const DRAWN_ONLY = ["Hourglass", "Check", "X", "AlertTriangle", "BarChart3"];

// Names whose glyph has another name in the icon set; all others are their words hyphenated.
const RENAMED: Record<string, string> = {
  Home: "house",
  HelpCircle: "circle-question-mark",
  PlayCircle: "circle-play",
  Edit: "square-pen",
  Filter: "funnel",
  CheckCircle: "circle-check-big",
  XCircle: "circle-x",
  Unlock: "lock-open",
  GitCommitVerticalIcon: "git-commit-vertical",
  Sliders: "sliders-vertical",
  FileVideo: "file-play",
  PieChart: "chart-pie",
  BarChart2: "chart-no-axes-column",
  BarChart: "chart-no-axes-column-increasing",
  AlertTriangle: "triangle-alert",
  BarChart3: "chart-column",
};

const glyphName = (name: string) =>
  RENAMED[name] ?? name.replace(/([a-z])([A-Z0-9])/g, "$1-$2").toLowerCase();

describe("icon map", () => {
  it("offers the nine groups in order, 89 names, none twice", () => {
    expect(iconCategories.map((c) => [c.label, c.icons.map((i) => i.name).join(" ")])).toEqual(
      GROUPS,
    );
    const names = iconCategories.flatMap((c) => c.icons.map((i) => i.name));
    expect(names).toHaveLength(89);
    expect(new Set(names).size).toBe(89);
    for (const icon of iconCategories.flatMap((c) => c.icons)) {
      expect(icon.component).toBe(getIconComponent(icon.name));
    }
  });

  it("draws every one of its 94 names with the glyph of the icon set named for it", () => {
    const all = [...GROUPS.flatMap(([, names]) => names.split(" ")), ...DRAWN_ONLY];
    expect(Object.keys(iconMap).sort()).toEqual([...all].sort());
    for (const name of all) {
      const component = getIconComponent(name);
      expect(component, name).toBeDefined();
      const svg = mount(component!, { props: { size: 18 } }).find("svg");
      expect(svg.classes(), name).toContain(`lucide-${glyphName(name)}`);
      expect(
        svg.findAll("path, circle, line, rect, polyline, polygon, ellipse").length,
      ).toBeGreaterThan(0);
    }
  });

  it("gives nothing for empty, unknown or wrongly cased names", () => {
    for (const name of ["", null, undefined, "home", "HOME", "Nope", "toString", "constructor"]) {
      expect(getIconComponent(name), String(name)).toBeUndefined();
    }
  });
});
