#pragma once
#include <vector>

#include "geometry/math_types.h"
#include "preview/scene_mesh.h"

namespace skelvar {

// The geometry of a gizmo: vertices and faces (corner indices into the
// vertices, in the order the faces are added to the mesh).
struct GizmoShape {
    std::vector<Vector3> vertices;
    std::vector<std::vector<int>> faces;
};

// The point (a, b, c) of a shape built along +Z, turned so that +Z points
// along direction; float arithmetic throughout. (0, 0, 1) becomes the
// direction divided by its length; a zero direction leaves the point alone.
Vector3 rotateToDirection(const Vector3& point, const Vector3& direction);

// Sphere of 18 vertices and 32 triangles around centre.
GizmoShape sphereShape(const Vector3& centre, float radius);

// Cone with its apex at apex, opening along direction with the half angle
// coneAngle + edgeAngle (degrees); no base, each side drawn both ways. A
// direction shorter than a tenth of viewScale gets the length
// viewScale / 1.5 * cos(angle). A summed angle of 90 degrees or more is drawn
// flat: a disc of that length as radius around the apex.
GizmoShape coneShape(const Vector3& apex, const Vector3& direction, float coneAngle, float edgeAngle,
                     double viewScale);
// The cone's length and rim radius as drawn.
struct ConeMeasure {
    double length = 0;
    double rimRadius = 0;
};
ConeMeasure coneMeasure(const Vector3& direction, float coneAngle, float edgeAngle, double viewScale);

// A line drawn as one degenerate triangle (origin, end, origin); a vector of
// length exactly 1 is drawn viewScale / 3 long, any other as it is.
GizmoShape lineShape(const Vector3& origin, const Vector3& vector, double viewScale);

// Six four-cornered faces of the box with this corner and these dimensions.
GizmoShape boxShape(const Vector3& corner, const Vector3& dimensions);

// The field of fire of a turreted gun: the pyramid from the gun to the four
// limits of its turn and declination, eight triangles (each side both ways),
// in the frame of the gun's position. boundAngles are the Euler angles of the
// bound object's local matrix; the angle limits are degrees.
struct TurretLimits {
    float minTurnAngle = 0, maxTurnAngle = 0;
    float minDeclination = 0, maxDeclination = 0;
};
GizmoShape turretFieldShape(const Vector3& direction, const TurretLimits& limits, const Vector3& boundAngles,
                            double viewScale);

// Adds the shape's faces to the mesh, each coloured colour and given material.
void addShapeToMesh(Mesh& mesh, const GizmoShape& shape, PackedColour colour = 0xFFFFFF,
                    const MaterialHandle& material = nullptr);

} // namespace skelvar
