// Where a dragged bar lands: the screen edge nearest to the pointer and the place along it.

export type Edge = "top" | "bottom" | "left" | "right";

export interface AnchorPlace {
  edge: Edge;
  positionPercent: number;
}

/** Ties go to the first of top, bottom, left, right. */
export function nearestEdge(x: number, y: number, width: number, height: number): AnchorPlace {
  const distances: [Edge, number][] = [
    ["top", y],
    ["bottom", height - y],
    ["left", x],
    ["right", width - x],
  ];
  let best = distances[0];
  for (const d of distances) if (d[1] < best[1]) best = d;
  const edge = best[0];
  const positionPercent = edge === "top" || edge === "bottom" ? x / width : y / height;
  return { edge, positionPercent };
}

export function storedEdge(edge: string): Edge {
  return edge === "bottom" || edge === "left" || edge === "right" ? edge : "top";
}
